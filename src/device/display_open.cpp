/*
 * Opens and closes the display with the window and refresh code kept in view_settings; with
 * RIPLA_GEN 3 it also keeps the context there. Each open asks for the device's colour-buffer
 * count, then for two buffers. The fallback takes each resolution's pixel size from its own table
 * instead of asking the library.
 */
#include "device/display_open.h"

#include "app/view_settings.h"
#include "device/device_info.h"
#include "platform/rast/rast.h"

// Colour format 1 (0xAABBGGRR), origin 0 (upper left), one auxiliary buffer for depth.
constexpr int32_t COLOR_FORMAT_ABGR = 1;
constexpr int32_t ORIGIN_UPPER_LEFT = 0;
constexpr int32_t DEPTH_AUX_BUFFERS = 1;

static int open_with_buffers(int32_t resolution_code, int32_t color_buffers) {
    ViewSettings& vs = view_settings;
#if RIPLA_GEN == 3
    RastContext context = rastOpenDisplay(vs.window, resolution_code, vs.refresh_code,
                                          COLOR_FORMAT_ABGR, ORIGIN_UPPER_LEFT, color_buffers,
                                          DEPTH_AUX_BUFFERS);
    if (!context) return 0;
    // The context is stored only on success, so close_display closes the last display that opened.
    vs.display_context = context;
    return 1;
#else
    return rastOpenDisplay(vs.window, resolution_code, vs.refresh_code, COLOR_FORMAT_ABGR,
                           ORIGIN_UPPER_LEFT, color_buffers, DEPTH_AUX_BUFFERS) != 0;
#endif
}

int open_display(int32_t resolution_code) {
    return open_with_buffers(resolution_code, color_buffer_count()) ||
           open_with_buffers(resolution_code, 2);
}

void close_display() {
#if RIPLA_GEN == 3
    rastCloseDisplay(view_settings.display_context);
#else
    rastCloseDisplay();
#endif
}

// Pairs a resolution code with the pixel size reported for it; entries are tried in array order.
struct FallbackResolution {
    int32_t code, width, height;
};

static const FallbackResolution FALLBACK_RESOLUTIONS[] = {
    {12, 1024, 768},
    {8, 800, 600},
    {7, 640, 480},
};

int open_display_fallback(int32_t* resolution_code, int32_t* width, int32_t* height) {
    // A one-unit board is too slow for 1024x768; start it at 800x600.
    const int first = texture_unit_count() == 1 ? 1 : 0;
    for (int i = first; i < (int)(sizeof FALLBACK_RESOLUTIONS / sizeof FALLBACK_RESOLUTIONS[0]); ++i) {
        const FallbackResolution& entry = FALLBACK_RESOLUTIONS[i];
        if (!open_display(entry.code)) continue;
        *resolution_code = entry.code;
        *width = entry.width;
        *height = entry.height;
        return 1;
    }
    return 0;
}
