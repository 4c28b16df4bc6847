// Direct evaluation of a bicubic patch through the basis tables.
#pragma once

#include <cstdint>

struct Patch;

// Fills patch_grid with the (n + 1)^2 projected, lit and textured vertices
// of the patch (B-spline or Bezier after the bspline setting, control or
// poly normals), stores its edges when gap filling is on and draws it.
// s runs from s_start at u = 0 to s_end at u = 1, t likewise along v.
// Returns the triangles drawn. Requires 1 <= subdivisions <= MAX_SUBDIVISIONS.
int32_t tessellate_patch_direct(Patch& patch, float s_start, float t_start, float s_end,
                                float t_end);
