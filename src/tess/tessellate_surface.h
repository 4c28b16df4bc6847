// The patch driver: one surface's render state, culling, level of detail,
// tessellation of every visible patch, crack filling and control points.
#pragma once

#include <cstdint>

struct ControlPoint;
struct Surface;

constexpr float LOD_FACTOR_BSPLINE = 20.0f;
constexpr float LOD_FACTOR_BEZIER = 60.0f;
constexpr int32_t BEZIER_LEVEL_FACTOR = 3;

// Patches of the current layout (bspline setting) along the control rows
// (columns) and the control columns (rows); 0 for a mesh too small.
void patch_layout(int32_t* patch_columns, int32_t* patch_rows, const Surface& surface);

// Subdivisions of a visible patch whose corner average lies squared_distance
// (surface units) from the eye, by the level-of-detail settings. 1..20.
int32_t patch_subdivisions(float squared_distance);

// Draws the surface with the texture rectangle (s_min, t_min)-(s_max, t_max)
// spread over its patches, then its control points with selected_point (or
// none) blinking; returns the triangles drawn (patches and cracks).
int32_t tessellate_surface(Surface& surface, float s_min, float t_min, float s_max, float t_max,
                           const ControlPoint* selected_point);
