// No window system: windows, cursor and display exist only as the common
// state keeps them; boxes become lines on standard error.
#include "platform/os/backend.h"

namespace {

constexpr int32_t HEADLESS_DISPLAY_WIDTH = 1024;
constexpr int32_t HEADLESS_DISPLAY_HEIGHT = 768;

void headless_display_size(int32_t* width, int32_t* height) {
    *width = HEADLESS_DISPLAY_WIDTH;
    *height = HEADLESS_DISPLAY_HEIGHT;
}

const OsBackend HEADLESS = {
    .name = "headless",
    .closes_when_input_ends = true,
    .stop = nullptr,
    .display_size = headless_display_size,
    .create_window = nullptr,
    .destroy_window = nullptr,
    .show_window = nullptr,
    .pump_events = nullptr,
    .show_message_box = nullptr,
    .present = nullptr,
    .query_cursor = nullptr,
    .warp_cursor = nullptr,
    .confine_cursor = nullptr,
    .set_cursor_visible = nullptr,
    .set_capture = nullptr,
    .set_title = nullptr,
};

}  // namespace

const OsBackend* headless_backend() { return &HEADLESS; }
