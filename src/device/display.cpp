/*
 * Opens and closes the display through the library, using the window kept in display and the
 * refresh code from view_settings. Each open tries the device's colour-buffer count first and then
 * two buffers. With RIPLA_GEN 3, the context of a successful open is kept for the next close. The
 * fallback walks a fixed resolution list until the board accepts one.
 */
#include "device/display.h"

#include "device/device_info.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

Display display;

// Colour format 1 (0xAABBGGRR), origin 0 (upper left), one auxiliary buffer for depth.
constexpr int32_t COLOR_FORMAT_ABGR = 1;
constexpr int32_t ORIGIN_UPPER_LEFT = 0;
constexpr int32_t DEPTH_AUX_BUFFERS = 1;

static int open_with_buffers(int32_t resolution_code, int32_t color_buffers) {
    const int32_t refresh_code = view_settings.refresh_code;
#if RIPLA_GEN == 3
    RastContext context = rastOpenDisplay(display.window, resolution_code, refresh_code,
                                          COLOR_FORMAT_ABGR, ORIGIN_UPPER_LEFT, color_buffers,
                                          DEPTH_AUX_BUFFERS);
    // A failed open leaves the previous open's context in place.
    if (!context) return 0;
    display.context = context;
    return 1;
#else
    return rastOpenDisplay(display.window, resolution_code, refresh_code, COLOR_FORMAT_ABGR,
                           ORIGIN_UPPER_LEFT, color_buffers, DEPTH_AUX_BUFFERS) != 0;
#endif
}

int device_open_display(int32_t resolution_code) {
    // On a two-buffer device, both tries ask for two buffers.
    return open_with_buffers(resolution_code, color_buffer_count()) ||
           open_with_buffers(resolution_code, 2);
}

void device_close_display() {
#if RIPLA_GEN == 3
    rastCloseDisplay(display.context);
#else
    rastCloseDisplay();
#endif
}

// Tried in this order without a -res option.
static const int32_t FALLBACK_RESOLUTIONS[] = {RAST_RES_1024x768, RAST_RES_800x600,
                                               RAST_RES_640x480};

int device_open_display_fallback(int32_t* resolution_code, int32_t* width, int32_t* height) {
    // A one-unit board is too slow for 1024x768; start it at 800x600.
    const int first = texture_unit_count() == 1 ? 1 : 0;
    for (int i = first; i < (int)(sizeof FALLBACK_RESOLUTIONS / sizeof FALLBACK_RESOLUTIONS[0]); ++i) {
        const int32_t code = FALLBACK_RESOLUTIONS[i];
        if (!device_open_display(code)) continue;
        *resolution_code = code;
        rast_resolution_size(code, width, height);
        return 1;
    }
    // When every resolution fails, nothing is written to the outputs.
    return 0;
}
