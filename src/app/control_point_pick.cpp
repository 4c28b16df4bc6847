/*
 * Finds the control point nearest the cursor on screen. Every point of every surface is projected
 * through the last frame's transform, and the closest one inside the pick radius is kept.
 */
#include "app/control_point_pick.h"

#include "app/input_state.h"
#include "geom/camera.h"
#include "geom/matrix.h"
#include "settings/view_settings.h"
#include "surface/surface.h"

ControlPoint* pick_control_point() {
    const float cursor_x = (float)input_state.cursor.x;
    const float cursor_y = (float)input_state.cursor.y;
    // Starting the best distance at the radius squared makes the radius the only threshold. The
    // strict less-than below keeps the earlier point on a tie.
    float best = PICK_RADIUS_SQUARED;
    ControlPoint* result = nullptr;
    for (int32_t s = 0; s < surface_count; ++s) {
        const Surface& surface = surfaces[s];
        const int32_t count = surface.columns * surface.rows;
        for (int32_t i = 0; i < count; ++i) {
            ControlPoint& point = surface.control_points[i];
            const Vector p = {point.x, point.y, point.z, 1.0f};
            Vector projected;
            matrix_transform_point4(projected, frame_transform, p);
            if (!(projected.w > 0.0f)) continue;
            // Dividing by w gives screen pixels: projected (200, 100) with w 2 lands at (100, 50).
            const float oow = 1.0f / projected.w;
            const float dx = cursor_x - oow * projected.x;
            const float dy = cursor_y - oow * projected.y;
            const float distance_squared = dx * dx + dy * dy;
            if (distance_squared < best) {
                best = distance_squared;
                result = &point;
            }
        }
    }
    return result;
}
