// Stand-in for the rasterizer's drawing calls: records every vertex that
// reaches the library, so the clipping tests can check what was drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/screen_vertex.h"

struct DrawCall {
    enum Kind { TRIANGLE, LINE, VERTEX_ARRAY } kind;
    int32_t mode;    // vertex arrays: primitive mode
    int32_t stride;  // vertex arrays: bytes from one vertex to the next
    std::vector<ScreenVertex> vertices;
};

extern std::vector<DrawCall> draw_calls;
