// Turning a mouse drag into the rates of a spin.
#pragma once

#include <cstdint>

struct Spin;

// Degrees per frame for each pixel of a drag without Shift.
constexpr float DRAG_DEGREES_PER_PIXEL = 0.25f;
// Degrees per frame for a quarter turn about the screen centre with Shift.
constexpr float DRAG_Z_DEGREES = 50.0f;

// (x, y) is the release position, (previous_x, previous_y) where the drag is
// measured from. Without Shift: rates about x and y from the movement, mode
// SPIN_XY, z rate kept. With Shift: rate about z from the angle the drag
// turns about the screen centre, mode SPIN_Z, x and y rates kept.
void drag_to_spin(Spin* spin, int32_t x, int32_t y, int32_t previous_x, int32_t previous_y);
