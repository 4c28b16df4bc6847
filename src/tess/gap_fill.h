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

// Render state of crack triangles: culling off and, with gap_fill_mode 2,
// plain green; end_gap_fill turns culling back on.
void begin_gap_fill();
void end_gap_fill();

// Fills the crack between two drawn patch boundaries of first_n and
// second_n steps whose ends coincide: second runs along first, or the other
// way with second_reversed 1. Inside begin_gap_fill / end_gap_fill; returns
// the triangles drawn.
int32_t fill_crack_between(const ScreenVertex* first, int32_t first_n, const ScreenVertex* second,
                           int32_t second_n, int32_t second_reversed);

// Fills every crack of a patch layout of patch_columns x patch_rows records
// whose subdivisions differ (culled ones, with 0, skipped), in the surface's
// render state or, with gap_fill_mode 2, in green. Only with dynamic level of
// detail and gap filling on. Returns the triangles drawn.
int32_t fill_patch_gaps(const Patch* patches, int32_t patch_columns, int32_t patch_rows);
