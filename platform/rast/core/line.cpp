// One-pixel lines. Along the major axis every pixel whose centre lies in the
// half-open range from the start (included) to the end (excluded) is drawn
// once, in the row (or column) that the line crosses at that centre, so a
// polyline continuing along the same axis draws its shared points once. Attributes are linear along the major axis, expressed as
// planes that do not change across it so the span shaders draw them.
#include <algorithm>
#include <cmath>

#include "platform/rast/core/primitives.h"

namespace rast {

void draw_line(const ShadeState& st, const RVertex& a, const RVertex& b, Region region) {
    if (!st.span) return;
    for (float c : {a.x, a.y, b.x, b.y})
        if (!(std::fabs(c) <= GUARD_BAND)) return;
    const double xa = a.x, ya = a.y, dx = double(b.x) - xa, dy = double(b.y) - ya;
    if (dx == 0.0 && dy == 0.0) return;
    const bool x_major = std::fabs(dx) >= std::fabs(dy);
    const double major_a = x_major ? xa : ya, major_d = x_major ? dx : dy;
    const double minor_a = x_major ? ya : xa, minor_d = x_major ? dy : dx;

    Planes p;
    p.ox = int32_t(std::floor(xa));
    p.oy = int32_t(std::floor(ya));
    const double centre = (x_major ? p.ox : p.oy) + 0.5 - major_a;
    auto plane = [&](Plane& out, float va, float vb) {
        const double step = (double(vb) - va) / major_d;
        out.ref = float(va + step * centre);
        out.dx = x_major ? float(step) : 0.0f;
        out.dy = x_major ? 0.0f : float(step);
    };
    plane(p.r, a.r, b.r);
    plane(p.g, a.g, b.g);
    plane(p.b, a.b, b.b);
    plane(p.a, a.a, b.a);
    plane(p.q, a.oow, b.oow);
    plane(p.s0, a.s0, b.s0);
    plane(p.t0, a.t0, b.t0);
    plane(p.s1, st.unit1_own_st ? a.s1 : a.s0, st.unit1_own_st ? b.s1 : b.s0);
    plane(p.t1, st.unit1_own_st ? a.t1 : a.t0, st.unit1_own_st ? b.t1 : b.t0);

    // Major-axis pixels with centres in [start, end) going forward, in
    // (end, start] going backward; within the clip window.
    const double start = major_a, end = major_a + major_d;
    const double first = major_d > 0 ? std::ceil(start - 0.5) : std::floor(end - 0.5) + 1;
    const double last = major_d > 0 ? std::ceil(end - 0.5) - 1 : std::floor(start - 0.5);
    const int32_t clip_lo = x_major ? st.clip_x0 : st.clip_y0, clip_hi = x_major ? st.clip_x1 : st.clip_y1;
    const int32_t minor_lo = x_major ? st.clip_y0 : st.clip_x0, minor_hi = x_major ? st.clip_y1 : st.clip_x1;
    const int32_t m0 = int32_t(std::max<double>(first, clip_lo));
    const int32_t m1 = int32_t(std::min<double>(last + 1, clip_hi));

    // Runs of pixels on one row go to the span routine together.
    int32_t run_y = 0, run_x0 = 0, run_x1 = 0;
    bool run = false;
    auto flush = [&]() {
        if (run) st.span(st, p, run_y, 1, &run_x0, &run_x1, region.x1);
        run = false;
    };
    for (int32_t m = m0; m < m1; ++m) {
        const double t = (m + 0.5 - major_a) / major_d;
        const double minor = std::floor(minor_a + minor_d * t);
        if (minor < minor_lo || minor >= minor_hi) continue;
        const int32_t n = int32_t(minor);
        const int32_t x = x_major ? m : n, y = x_major ? n : m;
        if (y < region.y0 || y >= region.y1 || x < region.x0 || x >= region.x1) continue;
        if (run && y == run_y && x == run_x1) {
            ++run_x1;
            continue;
        }
        flush();
        run = true;
        run_y = y;
        run_x0 = x;
        run_x1 = x + 1;
    }
    flush();
}

}  // namespace rast
