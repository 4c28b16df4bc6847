// The cursor as the application sees it: a position in image pixels that
// stays inside the confinement rectangle, a display counter and the mouse
// capture. Headless, this is all there is; the sdl backend mirrors it onto
// the real pointer.
#include <algorithm>

#include "platform/os/backend.h"
#include "platform/os/cursor.h"
#include "platform/os/window_registry.h"

namespace {

// Written only by the functions of this file.
struct Cursor {
    OsPoint position = {0, 0};  // image pixels
    bool placed = false;         // set by a move; a real pointer is always placed
    bool clipped = false;
    OsRect clip = {0, 0, 0, 0};  // right and bottom exclusive
    int show_count = 0;          // shown while >= 0
    OsWindow* capture = nullptr;
};
Cursor cursor;

OsPoint clamp_to_clip(OsPoint p) {
    if (!cursor.clipped) return p;
    p.x = std::clamp(p.x, cursor.clip.left, std::max(cursor.clip.left, cursor.clip.right - 1));
    p.y = std::clamp(p.y, cursor.clip.top, std::max(cursor.clip.top, cursor.clip.bottom - 1));
    return p;
}

}  // namespace

void cursor_reset() { cursor = Cursor{}; }

const OsRect* cursor_clip_rect() { return cursor.clipped ? &cursor.clip : nullptr; }

int cursor_show_count() { return cursor.show_count; }

int os_get_cursor_pos(OsPoint* out) {
    if (!out) return 0;
    const OsBackend* backend = current_backend();
    OsPoint real;
    if (backend && backend->query_cursor && backend->query_cursor(&real)) {
        cursor.position = clamp_to_clip(real);
    }
    *out = cursor.position;
    return 1;
}

int os_set_cursor_pos(int32_t x, int32_t y) {
    cursor.placed = true;
    cursor.position = clamp_to_clip({x, y});
    const OsBackend* backend = current_backend();
    if (backend && backend->warp_cursor) backend->warp_cursor(cursor.position.x, cursor.position.y);
    return 1;
}

int os_clip_cursor(const OsRect* rect) {
    cursor.clipped = rect != nullptr;
    if (rect) {
        // A rectangle given with its corners swapped still means the same area.
        cursor.clip = {std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                       std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    }
    const OsBackend* backend = current_backend();
    if (backend && backend->confine_cursor) backend->confine_cursor(cursor_clip_rect());
    // A pointer of our own that nothing has moved yet starts at the centre of
    // its first confinement, the screen, so the first frame does not turn the view.
    if (rect && !cursor.placed && !(backend && backend->query_cursor)) {
        cursor.position = {(cursor.clip.left + cursor.clip.right) / 2,
                           (cursor.clip.top + cursor.clip.bottom) / 2};
    }
    // Confining pulls the cursor inside at once.
    OsPoint now = cursor.position;
    if (backend && backend->query_cursor) backend->query_cursor(&now);
    const OsPoint inside = clamp_to_clip(now);
    if (inside.x != now.x || inside.y != now.y) os_set_cursor_pos(inside.x, inside.y);
    else cursor.position = inside;
    return 1;
}

int os_show_cursor(int show) {
    cursor.show_count += show ? 1 : -1;
    const OsBackend* backend = current_backend();
    if (backend && backend->set_cursor_visible) backend->set_cursor_visible(cursor.show_count >= 0);
    return cursor.show_count;
}

void os_set_capture(OsWindow* window) {
    if (!find_window(window)) return;
    cursor.capture = window;
    const OsBackend* backend = current_backend();
    if (backend && backend->set_capture) backend->set_capture(true);
}

void os_release_capture() {
    if (!cursor.capture) return;
    cursor.capture = nullptr;
    const OsBackend* backend = current_backend();
    if (backend && backend->set_capture) backend->set_capture(false);
}
