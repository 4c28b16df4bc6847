#include "app/resolution_toggle.h"

#include <cstdlib>

#include "app/frame_text.h"
#include "app/surface_init.h"
#include "app/view_settings.h"
#include "capture/screen_capture.h"
#include "console/console.h"
#include "device/display_open.h"
#include "device/render_state.h"
#include "geom/viewport.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"

// Size of ALT_RESOLUTION_CODE.
constexpr float ALT_RESOLUTION_WIDTH = 640.0f;
constexpr float ALT_RESOLUTION_HEIGHT = 480.0f;

// What is left of the display and the library is already undone; nothing
// else is released, the process ends here.
[[noreturn]] static void fail(const char* text) {
    os_destroy_window(view_settings.window);
    os_message_box(os_get_focus(), text, "Ripla", MB_OK | MB_ICONERROR);
    os_stop();
    std::exit(EXIT_RESOLUTION_TOGGLE_FAILED);
}

void toggle_resolution() {
    ViewSettings& vs = view_settings;
    if (vs.current_resolution_code == ALT_RESOLUTION_CODE) {
        vs.current_resolution_code = vs.resolution_code;
        vs.screen_width = (float)vs.resolution_width;
        vs.screen_height = (float)vs.resolution_height;
    } else {
        vs.current_resolution_code = ALT_RESOLUTION_CODE;
        vs.screen_width = ALT_RESOLUTION_WIDTH;
        vs.screen_height = ALT_RESOLUTION_HEIGHT;
    }
    const OsRect screen{0, 0, (int32_t)vs.screen_width, (int32_t)vs.screen_height};
    os_clip_cursor(&screen);

    if (vs.capture_count != 0 &&
        !setup_screen_capture(0, 0, (uint16_t)vs.screen_width, (uint16_t)vs.screen_height)) {
        close_display();
        rastShutdown();
        fail("couldn't setup screen capture rect");
    }

    close_display();
    if (!open_display(vs.current_resolution_code)) {
        rastShutdown();
        fail("couldn't open rasterizer window");
    }
    set_viewport(vs.near_plane, 0.0f, vs.screen_width, 0.0f, vs.screen_height, 1.0f, 65535.0f);
    set_render_state();
    if (!vs.fog) rastFogMode(0);
    console_open(0.0f, 0.0f, 1.0f, 1.0f, vs.screen_width, vs.screen_height, CONSOLE_COLUMNS,
                 CONSOLE_ROWS, STATISTICS_COLOUR);
    refresh_textures();
}
