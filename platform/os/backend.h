// What differs between a real window system and none. The common code keeps
// the queue, windows, cursor state, script and clock; a backend adds the
// native window, events, boxes and presentation. Hooks a backend has no use
// for are null.
#pragma once

#include <cstdint>

#include "platform/os/os.h"

struct WindowRecord;

struct OsBackend {
    const char* name;
    // Headless runs have no other input, so they end when the script does.
    bool closes_when_input_ends;
    void (*stop)();
    void (*display_size)(int32_t* width, int32_t* height);
    // 1 when the native window could be made.
    int (*create_window)(WindowRecord* window);
    void (*destroy_window)(WindowRecord* window);
    // Makes the window visible; updates window->rect to where it ended up.
    void (*show_window)(WindowRecord* window, bool maximized);
    // Turns pending native events into posted messages.
    void (*pump_events)();
    // A real box; IDOK or IDCANCEL, or 0 when none could be shown.
    int (*show_message_box)(OsWindow* owner, const char* text, const char* caption,
                            uint32_t flags);
    void (*present)(WindowRecord* window, const uint16_t* pixels, int32_t width, int32_t height,
                    int32_t stride, int32_t vsync);
    // Cursor position in image pixels; 0 when it cannot be read.
    int (*query_cursor)(OsPoint* out);
    void (*warp_cursor)(int32_t x, int32_t y);
    void (*confine_cursor)(const OsRect* rect);
    void (*set_cursor_visible)(bool visible);
    void (*set_capture)(bool captured);
    // Shows window->title wherever the window system shows titles.
    void (*set_title)(WindowRecord* window);
};

// The running backend, or none before os_start and after os_stop.
const OsBackend* current_backend();

const OsBackend* headless_backend();
// Starts SDL video; none (with a reason in *error) when no display is reachable.
const OsBackend* sdl_backend_start(bool fullscreen, const char** error);
// The browser page's canvas (WebAssembly builds only).
const OsBackend* web_backend();
// Gives the page its turn after a presented frame: the program resumes at the
// next animation frame (vsync) or once pending events are handled.
void web_yield_after_present(int32_t vsync);
