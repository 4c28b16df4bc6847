// Finding the control point under the cursor.
#pragma once

struct ControlPoint;

// A point is only picked closer than 10 pixels to the cursor.
constexpr float PICK_RADIUS_SQUARED = 100.0f;

// The control point whose projection by the last frame's transform lies
// nearest to the cursor and within the pick radius, the earlier one on equal
// distances; none when there is none. Points on or behind the eye plane
// (w <= 0) have no place on the screen and are skipped.
ControlPoint* pick_control_point();
