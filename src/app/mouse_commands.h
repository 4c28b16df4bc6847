// The commands of the mouse buttons: spinning the lighting, picking points.
#pragma once

#include <cstdint>

struct OsWindow;

// Position of a button message: x the low 16 bits unsigned, y the high 16
// bits signed (the window covers the screen from the origin).
void mouse_position(int32_t* x, int32_t* y, intptr_t lparam);

// Either button: capture the mouse, note the press, pick while control points show.
void handle_button_down(OsWindow* window, intptr_t lparam);
// Left button: as any button, and with Ctrl held (MK_CONTROL in wparam) a
// picked point is held for dragging.
void handle_left_button_down(OsWindow* window, uintptr_t wparam, intptr_t lparam);
// Left button: ends a point's drag; otherwise a drag sets the active spin, a
// click (no movement since the last frame or the press) stops it; nothing
// while control points show.
void handle_left_button_up(intptr_t lparam);
// Right button: only releases the mouse; it never changes the spin.
void handle_right_button_up(intptr_t lparam);
