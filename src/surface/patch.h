// One patch position of a surface: the reader sets where its control mesh
// lies, the patch driver the rest every frame, and the tessellators the
// boundary edges that gap filling reads within the same frame.
#pragma once

#include <cstdint>

#include "geom/screen_vertex.h"
#include "geom/vector.h"

struct ControlPoint;

constexpr int32_t MAX_SUBDIVISIONS = 20;               // largest n of a patch grid
constexpr int32_t EDGE_LENGTH = MAX_SUBDIVISIONS + 1;  // vertices of a stored edge

struct Patch {
    const ControlPoint* control_points;  // the surface's whole mesh, row-major
    const Vector* control_normals;       // same indexing
    int32_t stride;                      // control points per mesh row
    int32_t last_column;                 // first control column is last_column - 3
    int32_t last_row;                    // first control row is last_row - 3
    int32_t subdivisions;                // n this frame, 1..MAX_SUBDIVISIONS; 0 when culled
    ScreenVertex edge_u0[EDGE_LENGTH];   // u = 0, increasing v
    ScreenVertex edge_u1[EDGE_LENGTH];   // u = 1, increasing v
    ScreenVertex edge_v0[EDGE_LENGTH];   // v = 0, increasing u
    ScreenVertex edge_v1[EDGE_LENGTH];   // v = 1, increasing u
};
