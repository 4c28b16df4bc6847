/*
 * Reports the display size and handles each presented frame: the frame's pixels are added to the
 * checksum file, then shown in the newest window when the backend can present, and the clock and
 * script replay are told a frame passed whether or not anything was shown or summed.
 */
#include "platform/os/backend.h"
#include "platform/os/clock.h"
#include "platform/os/frame_sums.h"
#include "platform/os/script_replay.h"
#include "platform/os/window_registry.h"

void os_display_size(int32_t* width, int32_t* height) {
    const OsBackend* backend = current_backend();
    // With no backend running or no size hook, the headless size of 1024 by 768 is used.
    if (!backend || !backend->display_size) backend = headless_backend();
    int32_t w = 0, h = 0;
    backend->display_size(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void os_present(const uint16_t* pixels, int32_t width, int32_t height, int32_t stride,
                int32_t vsync) {
    const OsBackend* backend = current_backend();
    WindowRecord* window = newest_window();
    if (pixels && width > 0 && height > 0 && stride >= width)
        frame_sums_add(pixels, width, height, stride);
    if (backend && backend->present && window && pixels && width > 0 && height > 0 &&
        stride >= width) {
        backend->present(window, pixels, width, height, stride, vsync);
    }
    clock_on_present();
    script_replay_on_present();
#ifdef __EMSCRIPTEN__
    // Called here, not through the backend, so the suspension's path from
    // the frame loop is direct calls only.
    if (backend == web_backend()) web_yield_after_present(vsync);
#endif
}
