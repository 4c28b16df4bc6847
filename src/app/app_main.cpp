/*
 * Starts the program, runs it and shuts it down. app_main resets the view and input settings,
 * reads the options, creates the window, starts the rasterizer and opens a display. It then sets
 * up capture, input and the surface, and runs the message loop until WM_QUIT. Each start-up
 * failure undoes the steps already taken, shows an error box and returns EXIT_START_UP_FAILED.
 */
#include "app/app_main.h"

#include <cstdio>
#include <cstdlib>

#include "app/frame_loop.h"
#include "app/display_setup.h"
#include "app/input.h"
#include "app/input_state.h"
#include "app/options.h"
#include "app/start_view.h"
#include "app/user_surface_file.h"
#include "app/surface_init.h"
#include "capture/screen_capture.h"
#include "console/console.h"
#include "device/app_window.h"
#include "device/device_info.h"
#include "device/display.h"
#include "geom/camera.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"
#include "surface/random_draw.h"

// Refresh code that leaves the rate to the library.
constexpr int32_t REFRESH_LIBRARY_CHOICE = 255;
constexpr int32_t REFRESH_60_HZ = 0;

// app_main calls read_options after this, so the options can override these start-up values.
void set_start_up_values() {
    ViewSettings& vs = view_settings;
    vs = ViewSettings{};
    vs.subdivision_level = 6;
    vs.dynamic_lod = 1;
    vs.gap_fill_mode = 1;
    vs.fog = 1;
    vs.use_control_normals = 1;
    vs.vsync = 1;
    vs.move_speed = 1.0f;
    vs.refresh_code = REFRESH_LIBRARY_CHOICE;

    input_state = InputState{};
    input_state.active_spin = &object_spin;
    start_view = SHIPPED_START_VIEW;
    user_surface_file_shown = 0;
    // This call comes after start_view is set, so it applies the shipped view.
    set_start_view();
}

static void show_error(const char* text) {
    os_message_box(os_get_focus(), text, PROGRAM_NAME, MB_OK | MB_ICONERROR);
}

// Takes messages without waiting and draws a frame whenever none waits.
// Returns the code that WM_QUIT carries.
static int32_t run_message_loop() {
    for (;;) {
        OsMessage message;
        // When no message is waiting a frame is drawn, so frames are drawn whenever the queue is
        // empty.
        if (!os_peek_message(&message)) {
            draw_frame();
            continue;
        }
        if (message.message == WM_QUIT) return (int32_t)message.wparam;
        // WM_CLOSE closes the display first, and the message is then translated and dispatched
        // like any other.
        if (message.message == WM_CLOSE) device_close_display();
        os_translate_message(&message);
        os_dispatch_message(&message);
    }
}

int32_t app_main(int argc, char** argv) {
    ViewSettings& vs = view_settings;
    random_seed(os_time_ms());
    set_start_up_values();

    int32_t resolution_specified = 0;
    const char* surface_file = nullptr;
    if (read_options(&vs, &resolution_specified, &surface_file, argc, argv) == OPTIONS_CANCELLED)
        return 0;

    display.window = create_app_window(PROGRAM_NAME, 0, 0, 100, 100, 1);
    if (!display.window) {
        show_error("couldn't create a window");
        return EXIT_START_UP_FAILED;
    }
    if (!device_start()) {
        os_destroy_window(display.window);
        show_error("couldn't initialize the rasterizer");
        return EXIT_START_UP_FAILED;
    }
    if (texture_unit_count() == 1 && vs.refresh_code == REFRESH_LIBRARY_CHOICE)
        vs.refresh_code = REFRESH_60_HZ;

    // A resolution named in the options must open exactly as given. Otherwise the fallback picks
    // one and writes its code and size back into vs.
    if (resolution_specified) {
        if (!device_open_display(vs.resolution_code)) {
            device_shutdown();
            os_destroy_window(display.window);
            char text[64];
            std::snprintf(text, sizeof text, "couldn't open display (%dx%d)", vs.resolution_width,
                          vs.resolution_height);
            show_error(text);
            return EXIT_START_UP_FAILED;
        }
    } else if (!device_open_display_fallback(&vs.resolution_code, &vs.resolution_width,
                                             &vs.resolution_height)) {
        device_shutdown();
        os_destroy_window(display.window);
        show_error("couldn't open display (640x480)");
        return EXIT_START_UP_FAILED;
    }

    // The resolution actually opened becomes the current one, and its size is kept as floats for
    // the view.
    vs.current_resolution_code = vs.resolution_code;
    vs.screen_width = (float)vs.resolution_width;
    vs.screen_height = (float)vs.resolution_height;
    const OsRect screen{0, 0, (int32_t)vs.screen_width, (int32_t)vs.screen_height};
    // The cursor is confined to the display rectangle.
    os_clip_cursor(&screen);

    // Capture is set up over the whole display, and only when a capture count was asked for.
    if (vs.capture_count != 0 &&
        !setup_screen_capture(0, 0, (uint16_t)vs.resolution_width, (uint16_t)vs.resolution_height)) {
        device_close_display();
        device_shutdown();
        os_destroy_window(display.window);
        show_error("couldn't setup screen capture rect");
        return EXIT_START_UP_FAILED;
    }

    set_up_display();
    console_clear();

    OsPoint cursor{};
    os_get_cursor_pos(&cursor);
    input_state.cursor = {cursor.x, cursor.y};
    set_input_handler(handle_input);

    // The clamp mode is set on unit 0, and on unit 1 only when a second texture unit exists.
    rastTexClampMode(0, 0, 0);
    if (texture_unit_count() >= 2) rastTexClampMode(1, 0, 0);

    input_state.key_flags = 0;
    spin_reset(&object_spin);
    spin_reset(&light_spin);
    input_state.active_spin = &object_spin;

    // The surface is built once the display and input are ready. If that fails, the display,
    // device and window are undone in turn.
    if (!init_surface()) {
        device_close_display();
        device_shutdown();
        os_destroy_window(display.window);
        show_error("couldn't initialize surface");
        return EXIT_START_UP_FAILED;
    }
    // The shipped scene is in place first, to fall back on.
    if (surface_file) open_start_up_surface_file(surface_file);

    // This blocks until WM_QUIT, and the code it carries becomes the program's exit code.
    const int32_t exit_code = run_message_loop();

    // Capture is released only when it was set up at start.
    if (vs.capture_count != 0) release_screen_capture();
    free_surface();
    console_close();
    device_shutdown();
    return exit_code;
}
