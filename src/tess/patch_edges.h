// Copies of a patch grid's four boundaries, kept in the Patch for gap filling.
#pragma once

#include "geom/screen_vertex.h"

struct Patch;

// The whole record: library fields, w and outcode.
inline void copy_edge_vertex(ScreenVertex& out, const ScreenVertex& v) {
    out = v;
}

// For k = 0..n: edge_u0[k] = grid (0, k), edge_u1[k] = grid (n, k),
// edge_v0[k] = grid (k, 0), edge_v1[k] = grid (k, n). Elements past n keep
// what they held. Call after the grid's batch has ended.
void store_patch_edges(Patch& patch);
