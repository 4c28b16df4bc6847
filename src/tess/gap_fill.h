// Closing the cracks between neighbouring patches of different subdivision,
// from the boundary vertices the tessellators stored this frame.
#pragma once

#include <cstdint>

#include "geom/screen_vertex.h"
#include "surface/patch.h"

// Longest crack polygon: a + 1 vertices of one side and b - 1 of the other,
// a and b different and at most MAX_SUBDIVISIONS.
constexpr int32_t GAP_POLYGON_MAX = 2 * MAX_SUBDIVISIONS - 1;
constexpr uint32_t GAP_FILL_COLOR = 0xff00ff00;  // opaque green

// Draws the closed polygon list[0..count - 1] as count - 2 triangles, a
// zig-zag from both ends toward the middle; returns the triangles drawn.
int32_t fill_gap_polygon(int32_t count, const ScreenVertex* const* list);

// Fills every crack of a patch layout of patch_columns x patch_rows records
// whose subdivisions differ (culled ones, with 0, skipped), in the surface's
// render state or, with gap_fill_mode 2, in green. Only with dynamic level of
// detail and gap filling on. Returns the triangles drawn.
int32_t fill_patch_gaps(const Patch* patches, int32_t patch_columns, int32_t patch_rows);
