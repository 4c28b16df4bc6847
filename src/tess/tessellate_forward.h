// Forward-differencing tessellation: every patch is taken as a uniform cubic
// B-spline patch with normals from the control normals.
#pragma once

#include <cstdint>

struct Patch;

// Fills patch_grid as tessellate_patch_direct does (same order, same
// per-vertex treatment), stores the edges when gap filling is on and draws
// the grid. Returns the triangles drawn. Requires 1 <= subdivisions <=
// MAX_SUBDIVISIONS.
int32_t tessellate_patch_forward(Patch& patch, float s_start, float t_start, float s_end,
                                 float t_end);
