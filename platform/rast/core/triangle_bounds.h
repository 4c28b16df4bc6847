// The pixels a triangle may draw, found from its float corners before
// anything is snapped. Cheap enough for the calling thread, and conservative:
// it may keep a triangle the set-up then drops, never the other way round.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/rast/core/primitives.h"

namespace rast {

// Columns x0 <= x < x1 and rows y0 <= y < y1.
struct PixelBounds {
    int32_t x0, y0, x1, y1;
};

// False when the triangle certainly draws nothing: a corner outside the guard
// band or not a number (the set-up's own test, exactly), culled by a margin
// larger than snapping can move the area, or no pixel centre in the clip
// window within its bounding box widened by more than a snap.
//
// Snapping moves a corner by at most 1/512 pixel. The box edges below are
// moved out by 1/128 with a float subtraction whose rounding is at most 1/512
// inside the guard band, so they still hold every centre the snapped box does.
inline bool triangle_pixel_bounds(PixelBounds& out, const ShadeState& st, const RVertex& a, const RVertex& b,
                                  const RVertex& c) {
    const float x_min = std::min({a.x, b.x, c.x}), x_max = std::max({a.x, b.x, c.x});
    const float y_min = std::min({a.y, b.y, c.y}), y_max = std::max({a.y, b.y, c.y});
    // A NaN may escape min and max, never the sum; an infinity escapes neither.
    const float sum = (a.x + b.x) + (c.x + a.y) + (b.y + c.y);
    if (!(x_min >= -GUARD_BAND && x_max <= GUARD_BAND && y_min >= -GUARD_BAND && y_max <= GUARD_BAND && sum == sum))
        return false;
    if (st.cull_negative) {
        // In doubles the area's own rounding is below 2^-17 pixels; snapping
        // changes it by at most (width + height) / 128 + 2^-15.
        const double ux = double(b.x) - double(a.x), uy = double(b.y) - double(a.y);
        const double wx = double(c.x) - double(a.x), wy = double(c.y) - double(a.y);
        const double margin = double((x_max - x_min) + (y_max - y_min)) * (1.0 / 64) + 1.0 / 1024;
        if (ux * wy - wx * uy < -margin) return false;
    }
    // Centres are at +0.5: a column x may hold one when x_min - 0.5 <= x <= x_max - 0.5.
    const float lo_x = x_min - 0.5078125f, hi_x = x_max - 0.4921875f;
    const float lo_y = y_min - 0.5078125f, hi_y = y_max - 0.4921875f;
    // Ceiling and floor by truncation (|value| < 2^16) and one correction.
    auto ceiling = [](float v) {
        const int32_t t = int32_t(v);
        return t + int32_t(float(t) < v);
    };
    auto floor = [](float v) {
        const int32_t t = int32_t(v);
        return t - int32_t(float(t) > v);
    };
    out.x0 = std::max(ceiling(lo_x), st.clip_x0);
    out.x1 = std::min(floor(hi_x) + 1, st.clip_x1);
    out.y0 = std::max(ceiling(lo_y), st.clip_y0);
    out.y1 = std::min(floor(hi_y) + 1, st.clip_y1);
    return out.x0 < out.x1 && out.y0 < out.y1;
}

}  // namespace rast
