// Triangle and line rasterization: coverage in fixed point, attribute planes,
// and the calls to the state's span routine, row by row.
#pragma once

#include <cstdint>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/shade_state.h"

namespace rast {

// Workers split the target into tiles: bands of 2^TILE_ROW_SHIFT rows, each
// cut into TILE_COLUMNS columns of 2^TILE_COLUMN_SHIFT pixels, the last
// column reaching to the right edge. A primitive is drawn one tile at a time,
// only within x0 <= x < x1, y0 <= y < y1 of the call; how it is cut does not
// change a pixel. Columns are wide because a triangle cut by a tile edge is
// walked and its spans started once per tile.
enum : int32_t { TILE_ROW_SHIFT = 6, TILE_COLUMN_SHIFT = 8, TILE_COLUMNS = 4 };
struct Region {
    int32_t x0, y0, x1, y1;
};
constexpr Region WHOLE_TARGET{0, 0, 1 << 30, 1 << 30};

// Vertex positions are snapped to 1/SUBPIXEL_ONE pixel. Coordinates must lie
// within +-GUARD_BAND pixels (else the primitive is dropped), so snapped values
// fit in 24 bits, edge deltas in 25, and every edge-function term
// (delta x delta, or delta x 2^8 x row) stays below 2^50: int64 throughout.
constexpr int32_t SUBPIXEL_BITS = 8;
constexpr int64_t SUBPIXEL_ONE = int64_t(1) << SUBPIXEL_BITS;
constexpr float GUARD_BAND = 32768.0f;

// Row y's bound from one edge of a triangle is floor((n_slope y + n_base) /
// d), stepped from row to row by the quotient and remainder of n_slope / d.
struct EdgeWalk {
    int64_t n_slope, n_base, d;
    double inv_d;  // 1 / d
    int64_t q_step, r_step;
};

// The general walk: one side of a triangle is one edge, the other one or
// two; where two meet at the middle vertex, the upper one bounds the rows
// above it and the lower one the rows from `split` on. A bound is monotonic
// in the edge's exact x, and the boundary is the larger (left) or smaller
// (right) of the two lines, so this gives the same pixels as taking the max
// or min of both per row.
struct EdgeWalks {
    EdgeWalk lefts[2], rights[2];  // above and from split on; the same edge twice on a side of one
    int32_t split;       // first row that takes [1]; none when no side has two edges
    int32_t split_left;  // the left side has two edges, else the right one (when split applies)
};

// A small triangle (see SMALL_COLUMNS) is tested pixel by pixel instead: the
// three edge functions at the centres of columns col0 .. col0 + 7, one lane
// each, minus 1 for edges that do not own the pixels on them, so that a
// pixel is inside when all three are >= 0. They fit in 32 bits (the bound
// is derived in triangle.cpp).
struct SmallEdges {
    int32_t first_row[3][4];  // edge i at the centres of (col0 + k, row0), k = 0..3
    int32_t column_step[4];   // edge i's change one column to the right; [3] is not used
    int32_t row_step[4];      // and one row down
};
// Small: the snapped corners span less than SMALL_COLUMNS pixels across
// (so at most that many columns of centres) and SMALL_ROWS down.
enum : int32_t { SMALL_COLUMNS = 8, SMALL_ROWS = 64 };

// What a triangle needs whatever part of the target is drawn: its edges,
// attribute planes and the rows and columns it may cover within the state's
// clip window. Set up once and drawn region by region (tile by tile with
// worker threads).
struct TriangleSetup {
    Planes planes;
    int32_t row0, row1;  // rows that may hold pixels: row0 <= y < row1
    int32_t col0, col1;  // the same for columns
    int32_t small;       // edges in `lanes`, else in `walk`
    union {
        EdgeWalks walk;
        SmallEdges lanes;
    };
};

// False when the triangle draws nothing (culled, no area, outside the guard
// band, or no row or column in the clip window); out is then undefined.
bool set_up_triangle(TriangleSetup& out, const ShadeState& state, const RVertex& a, const RVertex& b,
                     const RVertex& c);
void draw_triangle(const ShadeState& state, const TriangleSetup& triangle, Region region);
// The same set-up with the general walk for small triangles too, to compare
// the two paths.
bool set_up_triangle_walked(TriangleSetup& out, const ShadeState& state, const RVertex& a, const RVertex& b,
                            const RVertex& c);

// Sets up and draws at once, on the calling thread.
inline void set_up_and_draw_triangle(const ShadeState& state, const RVertex& a, const RVertex& b,
                                     const RVertex& c, Region region) {
    TriangleSetup t;
    if (set_up_triangle(t, state, a, b, c)) draw_triangle(state, t, region);
}
void draw_line(const ShadeState& state, const RVertex& a, const RVertex& b, Region region);

}  // namespace rast
