// The grid of one patch's projected vertices, shared by the tessellators,
// mesh emission and the edge copies. Vertex (i, j), at u = i / n and
// v = j / n, is element i x (n + 1) + j.
#pragma once

#include "geom/screen_vertex.h"
#include "tess/patch.h"

constexpr int32_t PATCH_GRID_SIZE = EDGE_LENGTH * EDGE_LENGTH;

// Rewritten from element 0 by every patch; one patch at a time.
extern ScreenVertex patch_grid[PATCH_GRID_SIZE];
