/*
 * Draws every control point of a surface as an X of two clipped lines through its transformed
 * position, all in one vertex batch. The colour is set per point, so the selected point can
 * alternate with the normal colour.
 */
#include "tess/control_point_crosses.h"

#include "geom/camera.h"
#include "geom/clip.h"
#include "geom/vertex_batch.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"
#include "surface/surface.h"

// The point's record: the batch writes its clip code at the next transform
// or the batch's end, so it lives past each call.
static ScreenVertex cross_centre;

static void draw_arm(const ScreenVertex& centre, float dx0, float dy0, float dx1, float dy1) {
    // Both ends copy every field of the centre and move only x and y.
    ScreenVertex from = centre;
    ScreenVertex to = centre;
    from.x += dx0;
    from.y += dy0;
    to.x += dx1;
    to.y += dy1;
    draw_clipped_line(from, to);
}

void draw_control_point_crosses(const Surface& surface, const ControlPoint* selected_point) {
    if (!view_settings.show_control_points)
        return;
    rastColorCombine(1, 0, 1, 2, 0);  // the constant colour only
    set_vertex_transform(frame_transform);
    begin_vertex_batch();
    const int32_t count = surface.columns * surface.rows;
    for (int32_t i = 0; i < count; ++i) {
        const ControlPoint& point = surface.control_points[i];
        uint32_t colour = CONTROL_POINT_COLOR;
        // Matched by address, so selected_point must point into this surface's array; the clock
        // bit of value 4 flips every 4 ms.
        if (&point == selected_point && (os_time_ms() & BLINK_MASK) != 0)
            colour = SELECTED_POINT_COLOR;
        rastConstantColorValue(colour);
        const Vector p = {point.x, point.y, point.z, 1.0f};
        transform_vertex(cross_centre, p);
        // The half-size shrinks with distance: an oow of 0.01 gives 5 pixels.
        const float k = CROSS_SIZE * cross_centre.oow;
        draw_arm(cross_centre, k, k, -k, -k);
        draw_arm(cross_centre, -k, k, k, -k);
    }
    end_vertex_batch();
}
