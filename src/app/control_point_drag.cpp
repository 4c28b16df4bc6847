#include "app/control_point_drag.h"

#include <cmath>

#include "app/input_state.h"
#include "geom/camera.h"
#include "geom/matrix.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"
#include "surface/control_normals.h"

ControlPointDrag control_point_drag;

// Where the held drag started, so a press that is not followed by movement
// moves nothing and records nothing.
static CursorPosition press_position;

int point_under_cursor(ControlPoint* out, const Matrix& transform, const ControlPoint& point,
                       float x, float y) {
    // Rows x, y and w of the transform: the screen position is (x' / w', y' / w').
    // Keeping w' fixed keeps the depth in the eye's frame, so the point stays
    // on the plane through it that faces the viewer. Solved in double, so
    // the point lands under the cursor to well within a pixel.
    const float* e = transform.m;
    const double px = point.x, py = point.y, pz = point.z;
    const double xp = e[0] * px + e[1] * py + e[2] * pz + e[3];
    const double yp = e[4] * px + e[5] * py + e[6] * pz + e[7];
    const double wp = e[12] * px + e[13] * py + e[14] * pz + e[15];
    if (!(wp > 0.0)) return 0;

    const double a[3][3] = {{e[0], e[1], e[2]}, {e[4], e[5], e[6]}, {e[12], e[13], e[14]}};
    const double b[3] = {(double)x * wp - xp, (double)y * wp - yp, 0.0};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return 0;
    // Cramer's rule: column k of a replaced by b.
    double d[3];
    for (int k = 0; k < 3; ++k) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = c == k ? b[r] : a[r][c];
        d[k] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
               det;
    }
    const float qx = (float)(px + d[0]), qy = (float)(py + d[1]), qz = (float)(pz + d[2]);
    if (!std::isfinite(qx) || !std::isfinite(qy) || !std::isfinite(qz)) return 0;
    *out = {qx, qy, qz, point.w};
    return 1;
}

// The point a record names, or none when the set no longer has it.
static ControlPoint* named_point(int32_t surface, int32_t index) {
    if (surface < 0 || surface >= surface_count) return nullptr;
    const Surface& s = surfaces[surface];
    if (index < 0 || index >= s.columns * s.rows) return nullptr;
    return &s.control_points[index];
}

int begin_control_point_drag(const ControlPoint* point) {
    ControlPointDrag& drag = control_point_drag;
    for (int32_t s = 0; s < surface_count; ++s) {
        const Surface& surface = surfaces[s];
        const int32_t count = surface.columns * surface.rows;
        if (point < surface.control_points || point >= surface.control_points + count) continue;
        drag.active = 1;
        drag.moved = 0;
        drag.surface = s;
        drag.index = (int32_t)(point - surface.control_points);
        press_position = input_state.cursor;
        return 1;
    }
    return 0;
}

static void record_move(int32_t surface, int32_t index, const ControlPoint& before) {
    ControlPointDrag& drag = control_point_drag;
    if (drag.history_count == UNDO_CAPACITY) {
        drag.history_first = (drag.history_first + 1) % UNDO_CAPACITY;
        drag.history_count -= 1;
    }
    const int32_t slot = (drag.history_first + drag.history_count) % UNDO_CAPACITY;
    drag.history[slot] = {surface, index, before};
    drag.history_count += 1;
}

void drag_control_point(int32_t x, int32_t y) {
    ControlPointDrag& drag = control_point_drag;
    if (!drag.active) return;
    if (!drag.moved && x == press_position.x && y == press_position.y) return;
    ControlPoint* point = named_point(drag.surface, drag.index);
    if (!point) {
        drag.active = 0;
        return;
    }
    ControlPoint moved;
    if (!point_under_cursor(&moved, frame_transform, *point, (float)x, (float)y)) return;
    if (!drag.moved) {
        record_move(drag.surface, drag.index, *point);
        drag.moved = 1;
    }
    *point = moved;
    // The whole mesh: cheap next to a frame, and nothing can be missed.
    compute_control_normals(surfaces[drag.surface]);
}

void end_control_point_drag() {
    control_point_drag.active = 0;
    control_point_drag.moved = 0;
    const int32_t centre_x = (int32_t)(view_settings.screen_width * 0.5f);
    const int32_t centre_y = (int32_t)(view_settings.screen_height * 0.5f);
    input_state.cursor = {centre_x, centre_y};
    input_state.previous_cursor = {centre_x, centre_y};
    os_set_cursor_pos(centre_x, centre_y);
}

int undo_control_point_move() {
    ControlPointDrag& drag = control_point_drag;
    if (drag.active) end_control_point_drag();
    if (drag.history_count == 0) return 0;
    drag.history_count -= 1;
    const ControlPointMove& move =
        drag.history[(drag.history_first + drag.history_count) % UNDO_CAPACITY];
    ControlPoint* point = named_point(move.surface, move.index);
    if (!point) return 0;
    *point = move.before;
    compute_control_normals(surfaces[move.surface]);
    return 1;
}

void forget_control_point_edits() {
    if (control_point_drag.active) end_control_point_drag();
    control_point_drag.history_first = 0;
    control_point_drag.history_count = 0;
    input_state.selected_point = nullptr;
}
