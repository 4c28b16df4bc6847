// The control points of a surface shown as small diagonal crosses whose size
// follows perspective; the picked point blinks.
#pragma once

#include <cstdint>

struct ControlPoint;
struct Surface;

constexpr uint32_t CONTROL_POINT_COLOR = 0xff0000ff;   // opaque red
constexpr uint32_t SELECTED_POINT_COLOR = 0xff00ffff;  // opaque yellow
constexpr float CROSS_SIZE = 500.0f;    // half-size in pixels is CROSS_SIZE x oow
constexpr uint32_t BLINK_MASK = 4;      // millisecond-timer bit choosing the blink colour

// Draws one cross per control point, in array order, in the constant colour;
// selected_point (the picked point, or none) blinks. Only when
// show_control_points is on.
void draw_control_point_crosses(const Surface& surface, const ControlPoint* selected_point);
