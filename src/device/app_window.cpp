/*
 * Creates the program's one pop-up window and answers its messages. window_proc swallows the
 * create, move, size, display-change, command and menu-loop messages and validates paint requests.
 * Every other message goes to the handler set by set_input_handler, or to the default procedure
 * until one is set.
 */
#include "device/app_window.h"

#include "platform/os/os.h"

// Set by the shell once the window is up.
static InputHandler input_handler;

// The standard application icon and arrow cursor.
constexpr int32_t DEFAULT_ICON_ID = 32512;
constexpr int32_t DEFAULT_CURSOR_ID = 32512;

OsWindow* create_app_window(const char* class_name, int32_t x, int32_t y, int32_t width,
                            int32_t height, int32_t maximized) {
    OsWindowClass window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.window_proc = window_proc;
    window_class.class_name = class_name;
    window_class.menu_name = class_name;
    window_class.icon_id = DEFAULT_ICON_ID;
    window_class.cursor_id = DEFAULT_CURSOR_ID;
    // If registration fails, the function returns before any window exists or the cursor is
    // hidden.
    if (!os_register_class(&window_class)) return nullptr;

    OsWindow* window = os_create_window(WS_EX_APPWINDOW, class_name, class_name, WS_POPUP, x, y,
                                        width, height);
    // The cursor is hidden even when window creation fails.
    os_show_cursor(0);
    if (window) {
        os_show_window(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        os_update_window(window);
    }
    return window;
}

intptr_t window_proc(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_CREATE:
    case WM_MOVE:
    case WM_SIZE:
    case WM_DISPLAYCHANGE:
    case WM_COMMAND:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
        return 0;
    case WM_DESTROY:
        os_post_quit_message(0);
        return 0;
    case WM_PAINT:
        // The board draws the screen; validate so paint requests don't repeat.
        if (os_get_update_rect(window)) {
            os_begin_paint(window);
            os_end_paint(window);
        }
        return 0;
    case WM_CLOSE: {
        OsRect rect;
        // This keeps the cursor inside the window's rectangle before the window goes. Destroying
        // it brings WM_DESTROY, which posts the quit message.
        if (os_get_window_rect(window, &rect)) os_clip_cursor(&rect);
        os_destroy_window(window);
        return 0;
    }
    default:
        if (input_handler)
            return input_handler(window, message, wparam, lparam);
        return os_def_window_proc(window, message, wparam, lparam);
    }
}

void set_input_handler(InputHandler handler) { input_handler = handler; }
