// Triangle and line rasterization: coverage in fixed point, attribute planes,
// and the calls to the state's span routine, row by row.
#pragma once

#include <cstdint>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/shade_state.h"

namespace rast {

// Workers split the target into bands of 2^BAND_SHIFT rows; a primitive is
// drawn one band at a time, only within rows y0 <= y < y1 of the call.
enum : int32_t { BAND_SHIFT = 6 };
struct RowRange {
    int32_t y0, y1;
};
constexpr RowRange ALL_ROWS{0, 1 << 30};

// Vertex positions are snapped to 1/SUBPIXEL_ONE pixel. Coordinates must lie
// within +-GUARD_BAND pixels (else the primitive is dropped), so snapped values
// fit in 24 bits, edge deltas in 25, and every edge-function term
// (delta x delta, or delta x 2^8 x row) stays below 2^50: int64 throughout.
constexpr int32_t SUBPIXEL_BITS = 8;
constexpr int64_t SUBPIXEL_ONE = int64_t(1) << SUBPIXEL_BITS;
constexpr float GUARD_BAND = 32768.0f;

void draw_triangle(const ShadeState& state, const RVertex& a, const RVertex& b, const RVertex& c,
                   RowRange rows);
void draw_line(const ShadeState& state, const RVertex& a, const RVertex& b, RowRange rows);

}  // namespace rast
