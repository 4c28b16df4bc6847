// Triangles: edge functions in fixed point, walked row by row.
//
// With positions snapped to 1/256 pixel and pixel centres at +128, edge i
// (from vertex i to vertex i+1 of a triangle of positive area, y down) is
// E(P) = dX (Py - Yi) - dY (Px - Xi), positive inside. A centre exactly on an
// edge belongs to the triangle only for a top edge (dY = 0, dX > 0) or a left
// edge (dY < 0): two triangles sharing an edge see opposite deltas, so exactly
// one of them takes such a pixel. For a row, E > 0 bounds x from one side;
// the bound is an exact floor division, stepped from row to row with a
// quotient and remainder (no division per row).
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/rast/core/primitives.h"

namespace rast {
namespace {

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if ((a % b) < 0) --q;
    return q;
}

int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

bool snap(float v, int64_t& out) {
    if (!(std::fabs(v) <= GUARD_BAND)) return false;  // also NaN
    out = int64_t(std::floor(double(v) * double(SUBPIXEL_ONE) + 0.5));
    return true;
}

// Row y's bound from one edge is floor(N(y) / D) (+1 for a left bound), with
// N(y) = n_slope * y + n_base.
struct EdgeWalk {
    bool left;  // bounds x from below
    int64_t n_slope, n_base, d;
    int64_t q, r, q_step, r_step;

    void start(int32_t y) {
        const int64_t n = n_slope * y + n_base;
        q = floor_div(n, d);
        r = n - q * d;
        q_step = floor_div(n_slope, d);
        r_step = n_slope - q_step * d;
    }
    void step() {
        q += q_step;
        r += r_step;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
};

void set_plane(Plane& p, double v0, double v1, double v2, double e1x, double e1y, double e2x, double e2y,
               double inv_area, double cx, double cy) {
    const double d1 = v1 - v0, d2 = v2 - v0;
    const double dx = (d1 * e2y - d2 * e1y) * inv_area;
    const double dy = (d2 * e1x - d1 * e2x) * inv_area;
    p.dx = float(dx);
    p.dy = float(dy);
    p.ref = float(v0 + dx * cx + dy * cy);
}

bool owns_any(RowOwner owner, int32_t row0, int32_t row1) {
    if (owner.count <= 1) return true;
    const int32_t b0 = row0 >> BAND_SHIFT, b1 = (row1 - 1) >> BAND_SHIFT;
    if (b1 - b0 + 1 >= owner.count) return true;
    for (int32_t b = b0; b <= b1; ++b)
        if (b % owner.count == owner.index) return true;
    return false;
}

}  // namespace

void draw_triangle(const ShadeState& st, const RVertex& a, const RVertex& b, const RVertex& c,
                   RowOwner owner) {
    if (!st.span) return;
    const RVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int32_t i = 0; i < 3; ++i)
        if (!snap(v[i]->x, X[i]) || !snap(v[i]->y, Y[i])) return;
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    if (area < 0) {
        if (st.cull_negative) return;
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    // Start at the topmost, then leftmost vertex: the planes then come out
    // the same whichever vertex the caller named first.
    int32_t first = 0;
    for (int32_t i = 1; i < 3; ++i)
        if (Y[i] < Y[first] || (Y[i] == Y[first] && X[i] < X[first])) first = i;
    if (first != 0) {
        std::rotate(v, v + first, v + 3);
        std::rotate(X, X + first, X + 3);
        std::rotate(Y, Y + first, Y + 3);
    }

    // Rows whose centres lie within the vertical extent, and the same for columns.
    const int64_t half = SUBPIXEL_ONE / 2;
    int64_t row0 = ceil_div(std::min({Y[0], Y[1], Y[2]}) - half, SUBPIXEL_ONE);
    int64_t row1 = floor_div(std::max({Y[0], Y[1], Y[2]}) - half, SUBPIXEL_ONE) + 1;
    const int64_t col0 = ceil_div(std::min({X[0], X[1], X[2]}) - half, SUBPIXEL_ONE);
    const int64_t col1 = floor_div(std::max({X[0], X[1], X[2]}) - half, SUBPIXEL_ONE) + 1;
    if (std::max<int64_t>(col0, st.clip_x0) >= std::min<int64_t>(col1, st.clip_x1)) return;

    EdgeWalk edges[3];
    int32_t edge_count = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t j = (i + 1) % 3;
        const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        const int64_t bias = (dy < 0 || (dy == 0 && dx > 0)) ? 1 : 0;
        if (dy == 0) {
            // Horizontal: the edge only limits the rows.
            const int64_t limit = ceil_div(Y[i] - half, SUBPIXEL_ONE);
            if (dx > 0) row0 = std::max(row0, limit);
            else row1 = std::min(row1, limit);
            continue;
        }
        // E at column x, row y: C(y) - 256 dY x, C(y) = 256 dX y + cb.
        const int64_t cb = dx * (half - Y[i]) - dy * (half - X[i]) + bias;
        EdgeWalk& e = edges[edge_count++];
        e.left = dy < 0;
        if (dy > 0) {  // x < C / D: end = ceil(C / D) = floor((C + D - 1) / D)
            e.d = SUBPIXEL_ONE * dy;
            e.n_slope = SUBPIXEL_ONE * dx;
            e.n_base = cb + e.d - 1;
        } else {  // x > -C / D: start = floor(-C / D) + 1
            e.d = -SUBPIXEL_ONE * dy;
            e.n_slope = -SUBPIXEL_ONE * dx;
            e.n_base = -cb;
        }
    }
    row0 = std::max<int64_t>(row0, st.clip_y0);
    row1 = std::min<int64_t>(row1, st.clip_y1);
    if (row0 >= row1) return;
    if (!owns_any(owner, int32_t(row0), int32_t(row1))) return;

    // Attribute planes, relative to the pixel holding the first vertex.
    Planes p;
    p.ox = int32_t(X[0] >> SUBPIXEL_BITS);
    p.oy = int32_t(Y[0] >> SUBPIXEL_BITS);
    const double scale = 1.0 / double(SUBPIXEL_ONE);
    const double e1x = double(X[1] - X[0]) * scale, e1y = double(Y[1] - Y[0]) * scale;
    const double e2x = double(X[2] - X[0]) * scale, e2y = double(Y[2] - Y[0]) * scale;
    const double inv_area = 1.0 / (double(area) * scale * scale);
    const double cx = double(int64_t(p.ox) * SUBPIXEL_ONE + half - X[0]) * scale;
    const double cy = double(int64_t(p.oy) * SUBPIXEL_ONE + half - Y[0]) * scale;
    const RVertex &v0 = *v[0], &v1 = *v[1], &v2 = *v[2];
    auto plane = [&](Plane& out, float RVertex::*field) {
        set_plane(out, v0.*field, v1.*field, v2.*field, e1x, e1y, e2x, e2y, inv_area, cx, cy);
    };
    if (st.needs & NEED_RGB) {
        plane(p.r, &RVertex::r);
        plane(p.g, &RVertex::g);
        plane(p.b, &RVertex::b);
    }
    if (st.needs & NEED_ALPHA) plane(p.a, &RVertex::a);
    if (st.needs & NEED_Q) plane(p.q, &RVertex::oow);
    if (st.needs & NEED_ST0) {
        plane(p.s0, &RVertex::s0);
        plane(p.t0, &RVertex::t0);
    }
    if (st.needs & NEED_ST1) {
        plane(p.s1, st.unit1_own_st ? &RVertex::s1 : &RVertex::s0);
        plane(p.t1, st.unit1_own_st ? &RVertex::t1 : &RVertex::t0);
    }

    auto draw_rows = [&](int32_t y0, int32_t y1) {
        for (int32_t k = 0; k < edge_count; ++k) edges[k].start(y0);
        for (int32_t y = y0; y < y1; ++y) {
            int64_t xl = st.clip_x0, xr = st.clip_x1;
            for (int32_t k = 0; k < edge_count; ++k) {
                if (edges[k].left) xl = std::max(xl, edges[k].q + 1);
                else xr = std::min(xr, edges[k].q);
                edges[k].step();
            }
            if (xl < xr) st.span(st, p, y, int32_t(xl), int32_t(xr));
        }
    };
    if (owner.count <= 1) {
        draw_rows(int32_t(row0), int32_t(row1));
        return;
    }
    for (int32_t band = int32_t(row0) >> BAND_SHIFT; band <= int32_t(row1 - 1) >> BAND_SHIFT; ++band) {
        if (band % owner.count != owner.index) continue;
        const int32_t y0 = std::max(int32_t(row0), band << BAND_SHIFT);
        const int32_t y1 = std::min(int32_t(row1), (band + 1) << BAND_SHIFT);
        draw_rows(y0, y1);
    }
}

}  // namespace rast
