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
// change a pixel.
enum : int32_t { TILE_ROW_SHIFT = 6, TILE_COLUMN_SHIFT = 7, TILE_COLUMNS = 8 };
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

void raster_triangle(const ShadeState& state, const RVertex& a, const RVertex& b,
                     const RVertex& c, Region region);
void draw_line(const ShadeState& state, const RVertex& a, const RVertex& b, Region region);

}  // namespace rast
