// Shaping the surfaces by hand: Ctrl + left drag moves the picked control
// point in the plane through it that faces the camera, and U takes the moves
// back one by one.
#pragma once

#include <cstdint>

#include "surface/surface.h"

struct Matrix;

// Moves kept for undo; the oldest is dropped beyond this.
constexpr int32_t UNDO_CAPACITY = 256;

// One drag from press to release: which point, and where it was before.
// Points are named by index, not address, so a record never points into a
// freed set.
struct ControlPointMove {
    int32_t surface;
    int32_t index;  // row-major within the surface
    ControlPoint before;
};

// Written by the input handler only (press, mouse movement, release, U, L
// and opening a file); the frame loop reads `active` to keep the mouse look
// still while a point is held.
struct ControlPointDrag {
    int32_t active;  // 1 from a Ctrl + left press on a point to the release
    int32_t moved;   // the held point has moved, and its move is recorded
    int32_t surface;
    int32_t index;
    ControlPointMove history[UNDO_CAPACITY];  // a ring, newest at first + count - 1
    int32_t history_first;
    int32_t history_count;
};

extern ControlPointDrag control_point_drag;

// The point that projects by `transform` onto screen position (x, y) and has
// the same w as `point`: on the plane through it facing the viewer. 0, with
// *out untouched, when the point is on or behind the eye or the transform
// leaves no such point.
int point_under_cursor(ControlPoint* out, const Matrix& transform, const ControlPoint& point,
                       float x, float y);

// Holds `point` (a point of the current set) for dragging; 0 when it is not one.
int begin_control_point_drag(const ControlPoint* point);
// Moves the held point under screen position (x, y) by the last frame's
// transform and recomputes its surface's control normals. Nothing without a drag.
void drag_control_point(int32_t x, int32_t y);
// Lets go of the held point and puts the cursor back at the centre of the
// screen, so the mouse look does not turn by the drag's length.
void end_control_point_drag();

// Puts back the point of the newest move (letting go of a held point first);
// 0 when there is nothing to undo.
int undo_control_point_move();

// The set is about to be replaced or freed: no drag, no selection, no history.
void forget_control_point_edits();
