/*
 * Switches the open display between the start-up resolution and the alternative one. The new size
 * is written into view_settings first, because the cursor clip, the capture buffers and the
 * reopened display all read it. The viewport state and surface textures are renewed only after the
 * old display closes and the new one opens. Either failure ends the process through fail.
 */
#include "app/resolution_toggle.h"

#include <cstdlib>

#include "app/app_main.h"
#include "app/display_setup.h"
#include "capture/screen_capture.h"
#include "device/device_info.h"
#include "device/display.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"
#include "texture/surface_textures.h"

// What is left of the display and the library is already undone; nothing
// else is released, the process ends here.
[[noreturn]] static void fail(const char* text) {
    os_destroy_window(display.window);
    os_message_box(os_get_focus(), text, PROGRAM_NAME, MB_OK | MB_ICONERROR);
    os_stop();
    std::exit(EXIT_RESOLUTION_TOGGLE_FAILED);
}

void toggle_resolution() {
    ViewSettings& vs = view_settings;
    // At the alternative resolution the toggle goes back to the one given at start-up; from any
    // other resolution it goes to the alternative.
    if (vs.current_resolution_code == ALT_RESOLUTION_CODE) {
        vs.current_resolution_code = vs.resolution_code;
        vs.screen_width = (float)vs.resolution_width;
        vs.screen_height = (float)vs.resolution_height;
    } else {
        int32_t width = 0, height = 0;
        rast_resolution_size(ALT_RESOLUTION_CODE, &width, &height);
        vs.current_resolution_code = ALT_RESOLUTION_CODE;
        vs.screen_width = (float)width;
        vs.screen_height = (float)height;
    }
    const OsRect screen{0, 0, (int32_t)vs.screen_width, (int32_t)vs.screen_height};
    os_clip_cursor(&screen);

    if (vs.capture_count != 0 &&
        !setup_screen_capture(0, 0, (uint16_t)vs.screen_width, (uint16_t)vs.screen_height)) {
        device_close_display();
        rastShutdown();
        fail("couldn't setup screen capture rect");
    }

    device_close_display();
    if (!device_open_display(vs.current_resolution_code)) {
        rastShutdown();
        fail("couldn't open rasterizer window");
    }
    set_up_display();
    refresh_surface_textures(device_info.caches, texture_unit_count());
}
