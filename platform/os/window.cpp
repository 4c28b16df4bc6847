// Window classes, windows, the paint pair and the default window procedure.
#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "platform/os/backend.h"
#include "platform/os/message_queue.h"
#include "platform/os/window_registry.h"

namespace {

// Pairs a registered class name with the procedure that os_create_window copies into each new
// window's record.
struct WindowClass {
    std::string name;
    OsWindowProc window_proc;
};

// Written only by the functions of this file.
struct Windows {
    // Kept in registration order and scanned linearly; os_register_class refuses a name already
    // present in any case, so no two entries differ only by case.
    std::vector<WindowClass> classes;
    std::map<uintptr_t, WindowRecord> live;  // by handle; handles only grow
    // Grows by HANDLE_STEP per created window and never goes back, so a handle is not handed out
    // twice until window_registry_reset restarts it here.
    uintptr_t next_handle = 0x10000;
    // The window shown last; os_destroy_window clears it when that window dies.
    OsWindow* focus = nullptr;
};
// The single registry; window_registry_reset replaces it wholesale.
Windows windows;

// Handles step by 8 so that they look like (and are as aligned as) pointers
// while never pointing at anything.
constexpr uintptr_t HANDLE_STEP = 8;

// The WM_SIZE wparam values that os_show_window posts.
enum : uintptr_t { SIZE_RESTORED = 0, SIZE_MAXIMIZED = 2 };

// The returned pointer points into classes, so a later registration may move it; callers use it
// before anything else registers.
const WindowClass* find_class(const char* name) {
    if (!name) return nullptr;
    for (const WindowClass& c : windows.classes) {
        // Class names ignore case, as the window system's do.
        if (strcasecmp(c.name.c_str(), name) == 0) return &c;
    }
    return nullptr;
}

}  // namespace

// Any number not handed out by os_create_window, or the handle of a window already destroyed,
// finds nothing.
WindowRecord* find_window(OsWindow* window) {
    auto it = windows.live.find((uintptr_t)window);
    return it == windows.live.end() ? nullptr : &it->second;
}

// The map is ordered by handle and handles only grow, so its last entry is the newest live window.
WindowRecord* newest_window() {
    return windows.live.empty() ? nullptr : &windows.live.rbegin()->second;
}

// Lowest handle first: the oldest visible window still marked for painting.
WindowRecord* window_needing_paint() {
    for (auto& [handle, record] : windows.live) {
        if (record.visible && record.needs_paint) return &record;
    }
    return nullptr;
}

// Tells the backend about each window, then drops classes, windows, focus and the handle counter
// together; no window procedure hears of it.
void window_registry_reset() {
    const OsBackend* backend = current_backend();
    for (auto& [handle, record] : windows.live) {
        if (backend && backend->destroy_window) backend->destroy_window(&record);
    }
    windows = Windows{};
}

// Returns 1 on success; 0 for a null class, procedure or name, an empty name, or a name taken in
// any case ("Main" then "MAIN" gives 0).
int os_register_class(const OsWindowClass* window_class) {
    if (!window_class || !window_class->window_proc || !window_class->class_name ||
        !window_class->class_name[0] || find_class(window_class->class_name)) {
        return 0;
    }
    windows.classes.push_back({window_class->class_name, window_class->window_proc});
    return 1;
}

// While set, os_create_window fails after the class lookup and before any handle is used up.
static bool windows_refused = false;

void window_registry_refuse_windows(bool refuse) { windows_refused = refuse; }

OsWindow* os_create_window(uint32_t, const char* class_name, const char* title, uint32_t,
                           int32_t x, int32_t y, int32_t width, int32_t height) {
    const WindowClass* window_class = find_class(class_name);
    if (!window_class || windows_refused) return nullptr;
    OsWindow* handle = (OsWindow*)windows.next_handle;
    windows.next_handle += HANDLE_STEP;

    WindowRecord record{};
    record.handle = handle;
    record.window_proc = window_class->window_proc;
    record.title = title ? title : "";
    // Right and bottom are exclusive: x 10 with width 640 gives left 10, right 650.
    record.rect = {x, y, x + width, y + height};
    // The record goes into the map before the backend sees it, so the backend gets the address
    // that stays valid for the window's life.
    WindowRecord& window = windows.live.emplace((uintptr_t)handle, record).first->second;

    const OsBackend* backend = current_backend();
    // A backend refusal removes the record without sending any message; the handle number stays
    // used.
    if (backend && backend->create_window && !backend->create_window(&window)) {
        windows.live.erase((uintptr_t)handle);
        return nullptr;
    }
    // A window procedure refuses its window by answering WM_CREATE with -1.
    if (os_send_message(handle, WM_CREATE, 0, 0) == -1) {
        os_destroy_window(handle);
        return nullptr;
    }
    // The procedure may destroy its own window during WM_CREATE; the caller then gets null
    // although creation went through.
    return find_window(handle) ? handle : nullptr;
}

int os_set_window_title(OsWindow* handle, const char* title) {
    WindowRecord* window = find_window(handle);
    if (!window) return 0;
    window->title = title ? title : "";
    const OsBackend* backend = current_backend();
    if (backend && backend->set_title) backend->set_title(window);
    return 1;
}

// Points into the record; a later title change or the window's destruction invalidates it.
const char* os_window_title(OsWindow* handle) {
    WindowRecord* window = find_window(handle);
    return window ? window->title.c_str() : nullptr;
}

void os_destroy_window(OsWindow* handle) {
    WindowRecord* dying = find_window(handle);
    // The flag turns a nested destroy from within WM_DESTROY into a no-op, so WM_DESTROY goes out
    // once per window.
    if (!dying || dying->destroying) return;
    dying->destroying = true;
    os_send_message(handle, WM_DESTROY, 0, 0);
    WindowRecord* window = find_window(handle);  // the procedure may have destroyed it already
    if (!window) return;
    const OsBackend* backend = current_backend();
    if (backend && backend->destroy_window) backend->destroy_window(window);
    // Erased only after the backend has finished with the record it was handed.
    windows.live.erase((uintptr_t)handle);
    if (windows.focus == handle) windows.focus = nullptr;
    queue_drop_window(handle);
}

void os_show_window(OsWindow* handle, int32_t show_command) {
    WindowRecord* window = find_window(handle);
    if (!window) return;
    // Any other show command keeps the current rectangle and reports SIZE_RESTORED.
    const bool maximized = show_command == (int32_t)SW_SHOWMAXIMIZED;
    const OsBackend* backend = current_backend();
    if (maximized) {
        int32_t width = 0, height = 0;
        os_display_size(&width, &height);
        // The window takes the whole display, for example {0, 0, 1920, 1080}.
        window->rect = {0, 0, width, height};
    }
    if (backend && backend->show_window) backend->show_window(window, maximized);
    window->visible = true;
    window->needs_paint = true;
    windows.focus = handle;
    const OsRect r = window->rect;
    // Posted, not sent: the procedure sees the new size and position on a later message-loop pass,
    // after this returns.
    queue_post(handle, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
               os_make_lparam(r.right - r.left, r.bottom - r.top), nullptr);
    queue_post(handle, WM_MOVE, 0, os_make_lparam(r.left, r.top), nullptr);
}

void os_update_window(OsWindow* handle) {
    WindowRecord* window = find_window(handle);
    // Sent at once, and only when something is dirty; the procedure must call os_begin_paint
    // (os_def_window_proc does) or the window stays marked.
    if (window && window->visible && window->needs_paint) os_send_message(handle, WM_PAINT, 0, 0);
}

int os_get_window_rect(OsWindow* handle, OsRect* out) {
    WindowRecord* window = find_window(handle);
    if (!window || !out) return 0;
    *out = window->rect;
    return 1;
}

// Answers only whether the update region is empty; no rectangle is written.
int os_get_update_rect(OsWindow* handle) {
    WindowRecord* window = find_window(handle);
    return window && window->needs_paint ? 1 : 0;
}

void os_begin_paint(OsWindow* handle) {
    // The only place in this file that clears needs_paint.
    if (WindowRecord* window = find_window(handle)) window->needs_paint = false;
}

void os_end_paint(OsWindow*) {}

// Null when nothing was shown or the focused window has since died.
OsWindow* os_get_focus() { return find_window(windows.focus) ? windows.focus : nullptr; }

// Closing runs as a chain: SC_CLOSE sends WM_CLOSE, and WM_CLOSE here destroys; a procedure that
// answers WM_CLOSE itself keeps its window. Unlisted messages answer 0.
intptr_t os_def_window_proc(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of the command are the system's own.
        if ((wparam & 0xFFF0u) == SC_CLOSE) os_send_message(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        os_destroy_window(window);
        return 0;
    case WM_PAINT:
        os_begin_paint(window);
        os_end_paint(window);
        return 0;
    default:
        return 0;
    }
}
