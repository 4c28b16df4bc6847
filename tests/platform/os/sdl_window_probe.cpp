// Run under a virtual X server: opens the sdl backend's window, checks that
// it covers the display, presents a frame and round-trips the cursor through
// the scaled image. Exit code 0 when all holds; each failure prints a line.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/os/os.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "sdl probe: %s\n", what);
        ++failures;
    }
}

intptr_t probe_proc(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return os_def_window_proc(window, message, wparam, lparam);
}

}  // namespace

int main() {
    setenv("RIPLA_PLATFORM", "sdl", 1);
    unsetenv("RIPLA_SCRIPT");
    unsetenv("RIPLA_FULLSCREEN");
    if (!os_start()) return 2;
    check(std::string_view(os_backend_name()) == "sdl", "backend is not sdl");

    const OsWindowClass window_class = {CS_HREDRAW | CS_VREDRAW, probe_proc, "Probe", "Probe", 0, 0};
    check(os_register_class(&window_class) == 1, "class not registered");
    OsWindow* window = os_create_window(WS_EX_APPWINDOW, "Probe", "Probe", WS_POPUP, 0, 0, 100, 100);
    check(window != nullptr, "no window");
    if (!window) return 1;
    os_show_cursor(0);
    os_show_window(window, SW_SHOWMAXIMIZED);
    os_update_window(window);

    int32_t width = 0, height = 0;
    os_display_size(&width, &height);
    check(width > 0 && height > 0, "display has no size");
    OsRect rect{};
    check(os_get_window_rect(window, &rect) == 1, "no window rect");
    std::fprintf(stderr, "sdl probe: display %dx%d, window (%d,%d)-(%d,%d)\n", width, height,
                 rect.left, rect.top, rect.right, rect.bottom);
    check(rect.left == 0 && rect.top == 0 && rect.right == width && rect.bottom == height,
          "window does not cover the display");

    // A frame of another size is scaled to fit; the cursor speaks its pixels.
    const int32_t frame_width = 320, frame_height = 240;
    std::vector<uint16_t> frame((size_t)frame_width * frame_height, 0xF800);
    os_present(frame.data(), frame_width, frame_height, frame_width, 0);
    const OsRect screen = {0, 0, frame_width, frame_height};
    os_clip_cursor(&screen);
    os_set_cursor_pos(frame_width / 2, frame_height / 2);
    OsPoint cursor{};
    os_get_cursor_pos(&cursor);
    std::fprintf(stderr, "sdl probe: cursor at %d,%d\n", cursor.x, cursor.y);
    check(cursor.x == frame_width / 2 && cursor.y == frame_height / 2,
          "cursor did not come back where it was put");
    os_present(frame.data(), frame_width, frame_height, frame_width, 1);

    OsMessage message;
    while (os_peek_message(&message)) os_dispatch_message(&message);
    os_destroy_window(window);
    os_stop();
    return failures == 0 ? 0 : 1;
}
