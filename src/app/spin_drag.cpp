/*
 * Turns the movement between two cursor positions into spin rates. The Shift bit in input_state
 * chooses between tilting about x and y and turning about the screen centre.
 */
#include "app/spin_drag.h"

#include "app/input_state.h"
#include "geom/camera.h"
#include "geom/vector.h"
#include "settings/view_settings.h"

void drag_to_spin(Spin* spin, int32_t x, int32_t y, int32_t previous_x, int32_t previous_y) {
    if (!(input_state.key_flags & KEY_SHIFT)) {
        // Vertical movement tilts about x: a drag from (100,100) to (140,90) gives an x rate of
        // -2.5 and a y rate of 10.
        spin->rates.x = DRAG_DEGREES_PER_PIXEL * (float)(y - previous_y);
        spin->rates.y = DRAG_DEGREES_PER_PIXEL * (float)(x - previous_x);
        spin->mode = SPIN_XY;
        return;
    }
    const float cx = view_settings.screen_width * 0.5f;
    const float cy = view_settings.screen_height * 0.5f;
    const float ax = (float)x - cx, ay = (float)y - cy;
    const float px = (float)previous_x - cx, py = (float)previous_y - cy;
    const float a_squared = ax * ax + ay * ay;
    const float p_squared = px * px + py * py;
    // The angle about the centre is undefined at the centre itself.
    if (a_squared == 0.0f || p_squared == 0.0f) {
        spin->rates.z = 0.0f;
    } else {
        // Cross product over both lengths: the sine of the angle turned.
        const float cross = ax * py - px * ay;
        // On a 640x480 screen, a drag from (420,240) to (320,140) gives a cross product of 10000
        // and two lengths of 100, so the sine is 1 and the rate is 50.
        spin->rates.z =
            DRAG_Z_DEGREES * cross * fast_inverse_sqrt(a_squared) * fast_inverse_sqrt(p_squared);
    }
    spin->mode = SPIN_Z;
}
