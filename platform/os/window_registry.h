// The live windows and their classes. Window handles are numbers that are
// never reused, so a handle kept after its window died matches nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/os.h"

struct WindowRecord {
    OsWindow* handle;
    OsWindowProc window_proc;  // the class procedure
    std::string title;
    OsRect rect;               // screen rectangle
    bool visible;
    bool needs_paint;          // the update region is not empty
    bool destroying;           // WM_DESTROY is being sent
    void* native;              // backend's own window, if any
};

// None when the handle is not a live window.
WindowRecord* find_window(OsWindow* window);
// The application's window: the most recently created one still alive.
WindowRecord* newest_window();
// A visible window whose update region is not empty, or none.
WindowRecord* window_needing_paint();
// Forgets every window and class without sending anything (shut-down).
void window_registry_reset();
// RIPLA_WINDOW=refuse: the window system refuses every new window, so the
// program's "no window" path can be run.
void window_registry_refuse_windows(bool refuse);
