#include "app/input.h"

#include "app/view_settings.h"
#include "platform/os/os.h"

// key_flags bit of a held-key virtual key code; 0 for other keys.
static uint8_t held_key_bit(uintptr_t key) {
    switch (key) {
    case VK_SHIFT: return KEY_SHIFT;
    case VK_LEFT: return KEY_LEFT;
    case VK_UP: return KEY_UP;
    case VK_RIGHT: return KEY_RIGHT;
    case VK_DOWN: return KEY_DOWN;
    default: return 0;
    }
}

static void handle_key_down(OsWindow* window, uintptr_t key) {
    if (key == VK_ESCAPE) {
        os_post_message(window, WM_CLOSE, 0, 0);
        return;
    }
    input_state.key_flags |= held_key_bit(key);
}

static void handle_key_up(uintptr_t key) { input_state.key_flags &= (uint8_t)~held_key_bit(key); }

intptr_t handle_input(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_KEYDOWN:
        handle_key_down(window, wparam);
        return 0;
    case WM_KEYUP:
        handle_key_up(wparam);
        return 0;
    case WM_MOUSEMOVE: {
        OsPoint point{};
        if (os_get_cursor_pos(&point)) input_state.cursor = {point.x, point.y};
        return 0;
    }
    default:
        return os_def_window_proc(window, message, wparam, lparam);
    }
}
