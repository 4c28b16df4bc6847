/*
 * Routes window messages. Keys go to the key handlers, button presses and releases go to the mouse
 * handlers, and dropped files are opened as the user's surface file. Every message handled here is
 * answered with 0. Mouse movement updates the cursor and moves any held control point.
 */
#include "app/input.h"

#include "app/control_point_drag.h"
#include "app/input_state.h"
#include "app/key_commands.h"
#include "app/mouse_commands.h"
#include "app/user_surface_file.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"

intptr_t handle_input(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_KEYDOWN: handle_key_down(window, wparam); return 0;
    case WM_KEYUP: handle_key_up(wparam); return 0;
    case WM_MOUSEMOVE: {
        // The message's own position is not used: the cursor is read where it is now.
        OsPoint point{};
        // When the cursor cannot be read, the cursor keeps its last value and no drag step is
        // taken.
        if (!os_get_cursor_pos(&point)) return 0;
        input_state.cursor = {point.x, point.y};
        drag_control_point(point.x, point.y);
        return 0;
    }
    case WM_LBUTTONDOWN: handle_left_button_down(window, wparam, lparam); return 0;
    case WM_RBUTTONDOWN: handle_button_down(window, lparam); return 0;
    case WM_LBUTTONUP: handle_left_button_up(lparam); return 0;
    case WM_RBUTTONUP: handle_right_button_up(lparam); return 0;
    case WM_DROPFILES:
        if (const char* path = os_dropped_file(wparam)) open_user_surface_file(path);
        return 0;
    default: return os_def_window_proc(window, message, wparam, lparam);
    }
}
