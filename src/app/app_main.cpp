#include "app/app_main.h"

#include <cstdio>
#include <cstdlib>

#include "app/frame_loop.h"
#include "app/frame_text.h"
#include "app/input.h"
#include "app/options.h"
#include "app/surface_init.h"
#include "app/view_settings.h"
#include "capture/screen_capture.h"
#include "console/console.h"
#include "device/app_window.h"
#include "device/device_info.h"
#include "device/display_open.h"
#include "device/render_state.h"
#include "geom/camera.h"
#include "geom/viewport.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"

static const char CAPTION[] = "Ripla";

// Refresh code that leaves the rate to the library.
constexpr int32_t REFRESH_LIBRARY_CHOICE = 255;
constexpr int32_t REFRESH_60_HZ = 0;

void set_start_up_values() {
    ViewSettings& vs = view_settings;
    vs = ViewSettings{};
    vs.subdivision_level = 6;
    vs.dynamic_lod = 1;
    vs.gap_fill_mode = 1;
    vs.fog = 1;
    vs.use_control_normals = 1;
    vs.vsync = 1;
    vs.near_plane = 1.0f;
    vs.far_plane = 1000.0f;
    vs.move_speed = 1.0f;
    vs.world_scale = {20.0f, 20.0f, 10.0f};
    vs.refresh_code = REFRESH_LIBRARY_CHOICE;

    input_state = InputState{};
    input_state.active_spin = &object_spin;

    camera.right = {1.0f, 0.0f, 0.0f, 0.0f};
    camera.up = {0.0f, 0.0f, 1.0f, 0.0f};
    camera.back = {0.0f, -1.0f, 0.0f, 0.0f};
    camera.position = {0.0f, 0.0f, 10.0f, 0.0f};
    light_vector = {1.0f, 1.0f, 1.0f, 0.0f};
}

static void show_error(const char* text) {
    os_message_box(os_get_focus(), text, CAPTION, MB_OK | MB_ICONERROR);
}

// Takes messages without waiting and draws a frame whenever none waits.
// Returns the code that WM_QUIT carries.
static int32_t run_message_loop() {
    for (;;) {
        OsMessage message;
        if (!os_peek_message(&message)) {
            draw_frame();
            continue;
        }
        if (message.message == WM_QUIT) return (int32_t)message.wparam;
        if (message.message == WM_CLOSE) close_display();
        os_translate_message(&message);
        os_dispatch_message(&message);
    }
}

int32_t app_main(int argc, char** argv) {
    ViewSettings& vs = view_settings;
    std::srand(os_time_ms());
    set_start_up_values();

    int32_t resolution_specified = 0;
    if (read_options(&vs, &resolution_specified, argc, argv) == OPTIONS_CANCELLED) return 0;

    vs.window = create_app_window("Ripla", 0, 0, 100, 100, 1);
    if (!vs.window) {
        show_error("couldn't create a window");
        return EXIT_START_UP_FAILED;
    }
    if (!device_start()) {
        os_destroy_window(vs.window);
        show_error("couldn't initialize the rasterizer");
        return EXIT_START_UP_FAILED;
    }
    if (texture_unit_count() == 1 && vs.refresh_code == REFRESH_LIBRARY_CHOICE)
        vs.refresh_code = REFRESH_60_HZ;

    if (resolution_specified) {
        if (!open_display(vs.resolution_code)) {
            device_shutdown();
            os_destroy_window(vs.window);
            char text[64];
            std::snprintf(text, sizeof text, "couldn't open display (%dx%d)", vs.resolution_width,
                          vs.resolution_height);
            show_error(text);
            return EXIT_START_UP_FAILED;
        }
    } else if (!open_display_fallback(&vs.resolution_code, &vs.resolution_width,
                                      &vs.resolution_height)) {
        device_shutdown();
        os_destroy_window(vs.window);
        show_error("couldn't open display (640x480)");
        return EXIT_START_UP_FAILED;
    }

    vs.current_resolution_code = vs.resolution_code;
    vs.screen_width = (float)vs.resolution_width;
    vs.screen_height = (float)vs.resolution_height;
    const OsRect screen{0, 0, (int32_t)vs.screen_width, (int32_t)vs.screen_height};
    os_clip_cursor(&screen);

    if (vs.capture_count != 0 &&
        !setup_screen_capture(0, 0, (uint16_t)vs.resolution_width, (uint16_t)vs.resolution_height)) {
        close_display();
        device_shutdown();
        os_destroy_window(vs.window);
        show_error("couldn't setup screen capture rect");
        return EXIT_START_UP_FAILED;
    }

    set_viewport(vs.near_plane, 0.0f, vs.screen_width, 0.0f, vs.screen_height, 1.0f, 65535.0f);
    set_render_state();
    console_open(0.0f, 0.0f, 1.0f, 1.0f, vs.screen_width, vs.screen_height, CONSOLE_COLUMNS,
                 CONSOLE_ROWS, STATISTICS_COLOUR);
    console_clear();

    OsPoint cursor{};
    os_get_cursor_pos(&cursor);
    input_state.cursor = {cursor.x, cursor.y};
    set_input_handler(handle_input);

    rastTexClampMode(0, 0, 0);
    if (texture_unit_count() >= 2) rastTexClampMode(1, 0, 0);

    input_state.key_flags = 0;
    spin_reset(&object_spin);
    spin_reset(&light_spin);
    input_state.active_spin = &object_spin;

    if (!init_surface()) {
        close_display();
        device_shutdown();
        os_destroy_window(vs.window);
        show_error("couldn't initialize surface");
        return EXIT_START_UP_FAILED;
    }

    const int32_t exit_code = run_message_loop();

    if (vs.capture_count != 0) release_screen_capture();
    free_surface();
    console_close();
    device_shutdown();
    return exit_code;
}
