// The pixels a triangle may draw, found from its float corners before
// anything is snapped. Cheap enough for the calling thread, and conservative:
// it may keep a triangle the set-up then drops, never the other way round.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/rast/core/primitives.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rast {

// Columns x0 <= x < x1 and rows y0 <= y < y1.
struct PixelBounds {
    int32_t x0, y0, x1, y1;
};

// Whether a triangle is a back face by more than snapping could change: in
// doubles the area's own rounding is below 2^-17 pixels; snapping changes
// it by at most (width + height) / 128 + 2^-15.
inline bool culled_by_margin(const RVertex& a, const RVertex& b, const RVertex& c, float width, float height) {
    const double ux = double(b.x) - double(a.x), uy = double(b.y) - double(a.y);
    const double wx = double(c.x) - double(a.x), wy = double(c.y) - double(a.y);
    const double margin = double(width + height) * (1.0 / 64) + 1.0 / 1024;
    return ux * wy - wx * uy < -margin;
}

// False when the triangle certainly draws nothing: a corner outside the guard
// band or not a number (the set-up's own test, exactly), culled by a margin
// larger than snapping can move the area, or no pixel centre in the clip
// window within its bounding box widened by more than a snap.
//
// Snapping moves a corner by at most 1/512 pixel. The box edges below are
// moved out by 1/128 with a float subtraction whose rounding is at most 1/512
// inside the guard band, so they still hold every centre the snapped box does.
inline bool triangle_pixel_bounds_scalar(PixelBounds& out, const ShadeState& st, const RVertex& a,
                                         const RVertex& b, const RVertex& c) {
    const float x_min = std::min({a.x, b.x, c.x}), x_max = std::max({a.x, b.x, c.x});
    const float y_min = std::min({a.y, b.y, c.y}), y_max = std::max({a.y, b.y, c.y});
    // A NaN may escape min and max, never the sum; an infinity escapes neither.
    const float sum = (a.x + b.x) + (c.x + a.y) + (b.y + c.y);
    if (!(x_min >= -GUARD_BAND && x_max <= GUARD_BAND && y_min >= -GUARD_BAND && y_max <= GUARD_BAND && sum == sum))
        return false;
    if (st.cull_negative && culled_by_margin(a, b, c, x_max - x_min, y_max - y_min)) return false;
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

#ifdef __SSE2__
// The same in four lanes, for the calling thread's loop: (x, y, -x, -y) of
// the three corners give the minima and the negated maxima with one min
// each, and -(max - c) = -max + c exactly, so one ceiling serves both ends
// (the floor of a value is minus the ceiling of its negation). The results
// are those of the scalar form bit for bit.
inline bool triangle_pixel_bounds(PixelBounds& out, const ShadeState& st, const RVertex& a, const RVertex& b,
                                  const RVertex& c) {
    const __m128 sign = _mm_castsi128_ps(_mm_set_epi32(int32_t(0x80000000), int32_t(0x80000000), 0, 0));
    auto corner = [&](const RVertex& v) {
        const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x)));
        return _mm_xor_ps(_mm_movelh_ps(xy, xy), sign);
    };
    const __m128 pa = corner(a), pb = corner(b), pc = corner(c);
    // Picks as std::min does: the later one only when strictly smaller.
    auto pick_min = [](__m128 kept, __m128 other) {
        const __m128 smaller = _mm_cmplt_ps(other, kept);
        return _mm_or_ps(_mm_and_ps(smaller, other), _mm_andnot_ps(smaller, kept));
    };
    const __m128 m = pick_min(pick_min(pa, pb), pc);  // x_min, y_min, -x_max, -y_max
    // Every lane a number (a NaN corner fails its own compare) and within the band.
    const __m128 band = _mm_set1_ps(-GUARD_BAND);
    const __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmpord_ps(pa, pb), _mm_cmpord_ps(pc, pc)), _mm_cmpge_ps(m, band));
    if (_mm_movemask_ps(ok) != 0xf) return false;
    if (st.cull_negative) {
        float extent[4];
        _mm_storeu_ps(extent, m);
        if (culled_by_margin(a, b, c, (-extent[2]) - extent[0], (-extent[3]) - extent[1])) return false;
    }
    const __m128 edge = _mm_add_ps(m, _mm_set_ps(0.4921875f, 0.4921875f, -0.5078125f, -0.5078125f));
    const __m128i t = _mm_cvttps_epi32(edge);
    const __m128i up = _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(t), edge));  // -1 where it rounded down
    alignas(16) int32_t ceil[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ceil), _mm_sub_epi32(t, up));
    out.x0 = std::max(ceil[0], st.clip_x0);
    out.y0 = std::max(ceil[1], st.clip_y0);
    out.x1 = std::min(1 - ceil[2], st.clip_x1);
    out.y1 = std::min(1 - ceil[3], st.clip_y1);
    return out.x0 < out.x1 && out.y0 < out.y1;
}
#else
inline bool triangle_pixel_bounds(PixelBounds& out, const ShadeState& st, const RVertex& a, const RVertex& b,
                                  const RVertex& c) {
    return triangle_pixel_bounds_scalar(out, st, a, b, c);
}
#endif

}  // namespace rast
