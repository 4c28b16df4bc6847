/*
 * Turns mouse button messages into the shell's input state. Each press captures the mouse and
 * records the cursor as both its current and its previous position, and while control points show
 * it also picks one. A left release either ends a point drag, or measures against previous_cursor
 * to set or stop the active spin through drag_to_spin. A right release only frees the mouse.
 */
#include "app/mouse_commands.h"

#include <cstdlib>

#include "app/control_point_drag.h"
#include "app/control_point_pick.h"
#include "app/input_state.h"
#include "app/spin_drag.h"
#include "geom/camera.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"

void mouse_position(int32_t* x, int32_t* y, intptr_t lparam) {
    // Only the low 32 bits count. A high half of 0xFFFF reads as y = -1 through the int16_t cast,
    // while a low half of 0xFFFF reads as x = 65535.
    const uint32_t bits = (uint32_t)lparam;
    *x = (int32_t)(uint16_t)(bits & 0xFFFFu);
    *y = (int32_t)(int16_t)(uint16_t)(bits >> 16);
}

static void stop_spin(Spin* spin) {
    spin->rates.x = 0.0f;
    spin->rates.y = 0.0f;
    spin->rates.z = 0.0f;
    spin->mode = SPIN_NONE;
}

void handle_button_down(OsWindow* window, intptr_t lparam) {
    os_set_capture(window);
    int32_t x, y;
    mouse_position(&x, &y, lparam);
    input_state.cursor = {x, y};
    input_state.previous_cursor = {x, y};
    if (view_settings.show_control_points) input_state.selected_point = pick_control_point();
}

void handle_left_button_down(OsWindow* window, uintptr_t wparam, intptr_t lparam) {
    handle_button_down(window, lparam);
    // A drag starts only when all three hold: Ctrl, visible points and a picked point. Otherwise
    // the press only records the position.
    if ((wparam & MK_CONTROL) && view_settings.show_control_points && input_state.selected_point)
        begin_control_point_drag(input_state.selected_point);
}

void handle_left_button_up(intptr_t lparam) {
    os_release_capture();
    if (control_point_drag.active) {
        // The cursor goes back to the centre, where the mouse look expects it.
        end_control_point_drag();
        return;
    }
    int32_t x, y;
    mouse_position(&x, &y, lparam);
    input_state.cursor = {x, y};
    if (view_settings.show_control_points) return;
    const CursorPosition from = input_state.previous_cursor;
    // This is the Manhattan distance: from (100,100) to (103,96) it is 3 + 4 = 7. Only an exact
    // zero counts as a click that stops the spin.
    const int32_t moved = std::abs(x - from.x) + std::abs(y - from.y);
    if (moved == 0) stop_spin(input_state.active_spin);
    else drag_to_spin(input_state.active_spin, x, y, from.x, from.y);
}

void handle_right_button_up(intptr_t lparam) {
    os_release_capture();
    int32_t x, y;
    mouse_position(&x, &y, lparam);
    input_state.cursor = {x, y};
}
