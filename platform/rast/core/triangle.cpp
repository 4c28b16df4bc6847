// Triangles: edge functions in fixed point, walked row by row.
//
// With positions snapped to 1/256 pixel and pixel centres at +128, edge i
// (from vertex i to vertex i+1 of a triangle of positive area, y down) is
// E(P) = dX (Py - Yi) - dY (Px - Xi), positive inside. A centre exactly on an
// edge belongs to the triangle only for a top edge (dY = 0, dX > 0) or a left
// edge (dY < 0): two triangles sharing an edge see opposite deltas, so exactly
// one of them takes such a pixel. For a row, E > 0 bounds x from one side;
// the bound is an exact floor division, stepped from row to row with a
// quotient and remainder (no division per row). A small triangle skips the
// divisions: its three E are tested at each pixel centre, in lanes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rast/core/primitives.h"

namespace rast {
namespace {

// Whole pixels below and above a fixed-point value (an arithmetic shift floors).
int64_t floor_pixel(int64_t a) { return a >> SUBPIXEL_BITS; }
int64_t ceil_pixel(int64_t a) { return -((-a) >> SUBPIXEL_BITS); }

#if !defined(__x86_64__)
// Nearest 1/256 pixel (halves upward).
bool snap(float v, int64_t& out) {
    if (!(std::fabs(v) <= GUARD_BAND)) return false;  // also NaN
    const double d = double(v) * double(SUBPIXEL_ONE) + 0.5;
    int64_t t = int64_t(d);  // truncates toward zero
    out = t - (double(t) > d);
    return true;
}
#endif

// The corners' x and y to the nearest 1/256 pixel (halves upward), false
// when one lies outside the guard band. On x86-64 two values at a time:
// every value stays below 2^24 in magnitude, so 32-bit conversions give
// what 64-bit ones would.
inline __attribute__((always_inline)) bool snap_corners(const RVertex* const v[3], int64_t X[3], int64_t Y[3]) {
#if defined(__x86_64__)
    __m128 xy[3];
    for (int32_t i = 0; i < 3; ++i)
        xy[i] = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[i]->x)));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(INT32_MAX)), bound = _mm_set1_ps(GUARD_BAND);
    const __m128 fits = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(_mm_movelh_ps(xy[0], xy[1]), magnitude), bound),
                                   _mm_cmple_ps(_mm_and_ps(xy[2], magnitude), bound));  // also NaN
    if (_mm_movemask_ps(fits) != 15) return false;
    for (int32_t i = 0; i < 3; ++i) {
        const __m128d d =
            _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(xy[i]), _mm_set1_pd(double(SUBPIXEL_ONE))), _mm_set1_pd(0.5));
        const __m128i t = _mm_cvttpd_epi32(d);
        const __m128i above = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), d));  // all ones: -1
        const int64_t both = _mm_cvtsi128_si64(_mm_add_epi32(t, _mm_shuffle_epi32(above, 0x08)));
        X[i] = int32_t(both);
        Y[i] = both >> 32;
    }
    return true;
#else
    for (int32_t i = 0; i < 3; ++i)
        if (!snap(v[i]->x, X[i]) || !snap(v[i]->y, Y[i])) return false;
    return true;
#endif
}

// floor(a / d) and the remainder, from d's reciprocal (one division per
// edge instead of one per quotient). |a| < 2^51 and d < 2^34, so the
// quotient a * (1 / d) is within 2^-8 of a / d, and truncating it (a
// conversion, where std::floor would be a library call without SSE4.1)
// lands within one of the floor: one correction each way, without
// branches, puts it right.
void divide(int64_t a, int64_t d, double inv_d, int64_t& quotient, int64_t& remainder) {
    int64_t qq = int64_t(double(a) * inv_d);
    int64_t rr = a - qq * d;
    const bool low = rr < 0;
    qq -= low;
    rr += low ? d : 0;
    const bool high = rr >= d;
    qq += high;
    rr -= high ? d : 0;
    quotient = qq;
    remainder = rr;
}

// An edge's bound row by row, from the first row drawn.
struct EdgeStepper {
    int64_t q, r, q_step, r_step, d;

    EdgeStepper(const EdgeWalk& e, int32_t y) : q_step(e.q_step), r_step(e.r_step), d(e.d) {
        divide(e.n_slope * y + e.n_base, d, e.inv_d, q, r);
    }
    void step() {
        q += q_step;
        r += r_step;
        const bool carry = r >= d;
        r -= carry ? d : 0;
        q += carry;
    }
};

// Two attributes' planes at once: the same operations in the same order
// as one at a time, in a pair of lanes (packed on any target with two
// doubles to a register, one by one elsewhere).
typedef double Pair __attribute__((vector_size(16)));

struct PlaneFrame {
    Pair e1x, e1y, e2x, e2y, inv_area, cx, cy;
};

void set_planes(Plane& p, Plane& q, float p0, float p1, float p2, float q0, float q1, float q2,
                const PlaneFrame& f) {
    const Pair v0{p0, q0}, v1{p1, q1}, v2{p2, q2};
    const Pair d1 = v1 - v0, d2 = v2 - v0;
    const Pair dx = (d1 * f.e2y - d2 * f.e1y) * f.inv_area;
    const Pair dy = (d2 * f.e1x - d1 * f.e2x) * f.inv_area;
    const Pair ref = v0 + dx * f.cx + dy * f.cy;
    p.dx = float(dx[0]);
    p.dy = float(dy[0]);
    p.ref = float(ref[0]);
    q.dx = float(dx[1]);
    q.dy = float(dy[1]);
    q.ref = float(ref[1]);
}

// Four lanes of 32 bits (one SSE2 or simd128 register).
typedef int32_t Lanes __attribute__((vector_size(16)));

// The sign bits of the lanes, lane k in bit k.
inline uint32_t sign_bits(Lanes a) {
#if defined(__SSE2__)
    return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(__m128i(a))));
#else
    return (uint32_t(a[0]) >> 31) | (uint32_t(a[1]) >> 31) << 1 | (uint32_t(a[2]) >> 31) << 2 |
           (uint32_t(a[3]) >> 31) << 3;
#endif
}

// The first lane of each 8-bit lane mask, and one past its last; an empty
// mask gets first > end, an empty span.
struct Runs {
    uint8_t first[256], end[256];
};
constexpr Runs RUNS = [] {
    Runs r{};
    for (int32_t m = 0; m < 256; ++m) {
        r.first[m] = 8;
        for (int32_t k = 7; k >= 0; --k)
            if (m >> k & 1) r.first[m] = uint8_t(k);
        for (int32_t k = 0; k < 8; ++k)
            if (m >> k & 1) r.end[m] = uint8_t(k + 1);
    }
    return r;
}();

// Lane k of a column step (the same in every lane: 256 times an edge's
// height, which is below 2^15) times k.
inline Lanes lane_multiples(Lanes column_step) {
#if defined(__SSE2__)
    // A 16-bit multiply-add instead of a 32-bit multiply, which SSE2 lacks.
    const __m128i height = __m128i(column_step >> SUBPIXEL_BITS);
    return Lanes(_mm_slli_epi32(_mm_madd_epi16(height, _mm_setr_epi32(0, 1, 2, 3)), SUBPIXEL_BITS));
#else
    return Lanes{0, 1, 2, 3} * column_step;
#endif
}

// u * w_next - u_next * w, every value below 2^15 in magnitude.
inline Lanes cross(Lanes u, Lanes w_next, Lanes u_next, Lanes w) {
#if defined(__SSE2__)
    // (u, u_next) and (w_next, -w) as 16-bit pairs: one multiply-add.
    const Lanes a = (u & 0xffff) | (u_next << 16), b = (w_next & 0xffff) | (-w << 16);
    return Lanes(_mm_madd_epi16(__m128i(a), __m128i(b)));
#else
    return u * w_next - u_next * w;
#endif
}

template <int32_t I>
inline Lanes splat(Lanes a) {
    return __builtin_shufflevector(a, a, I, I, I, I);
}

// The rows of a small triangle: the three edge functions at the columns
// from col0 in lanes (four, or eight in two registers when WIDE), stepped a
// row at a time; a pixel is inside where none is negative. A row of a
// triangle is one run of pixels, so its first and last inside lane bound
// its span. window holds the lanes of the columns drawn.
template <bool WIDE>
inline __attribute__((always_inline)) void walk_small(const ShadeState& st, const TriangleSetup& t, int32_t y0,
                                                      int32_t rows, uint32_t window, int32_t x_end) {
    const SmallEdges& e = t.lanes;
    Lanes lo[3], hi[3], row_step, column_step;
    std::memcpy(lo, e.first_row, sizeof lo);
    std::memcpy(&row_step, e.row_step, sizeof row_step);
    std::memcpy(&column_step, e.column_step, sizeof column_step);
    if (y0 > t.row0) {  // a tile below the first row
        const Lanes down = row_step * (y0 - t.row0);
        lo[0] += splat<0>(down);
        lo[1] += splat<1>(down);
        lo[2] += splat<2>(down);
    }
    if (WIDE) {
        const Lanes four = column_step << 2;
        hi[0] = lo[0] + splat<0>(four);
        hi[1] = lo[1] + splat<1>(four);
        hi[2] = lo[2] + splat<2>(four);
    }
    const Lanes step[3] = {splat<0>(row_step), splat<1>(row_step), splat<2>(row_step)};
    int32_t xl[SMALL_ROWS], xr[SMALL_ROWS];
    for (int32_t r = 0; r < rows; ++r) {
        uint32_t outside = sign_bits(lo[0] | lo[1] | lo[2]);
        if (WIDE) outside |= sign_bits(hi[0] | hi[1] | hi[2]) << 4;
        const uint32_t inside = ~outside & window;
        xl[r] = t.col0 + RUNS.first[inside];
        xr[r] = t.col0 + RUNS.end[inside];
        for (int32_t i = 0; i < 3; ++i) {
            lo[i] += step[i];
            if (WIDE) hi[i] += step[i];
        }
    }
    st.span(st, t.planes, y0, rows, xl, xr, x_end);
}

inline __attribute__((always_inline)) void draw_small(const ShadeState& st, const TriangleSetup& t, Region region) {
    const int32_t x0 = std::max(t.col0, region.x0), x1 = std::min(t.col1, region.x1);
    if (x0 >= x1) return;
    const int32_t y0 = std::max(t.row0, region.y0), y1 = std::min(t.row1, region.y1);
    if (y0 >= y1) return;
    const uint32_t window = (1u << (x1 - t.col0)) - (1u << (x0 - t.col0));  // x1 - col0 <= 8
    if (x1 - t.col0 <= 4) walk_small<false>(st, t, y0, y1 - y0, window, region.x1);
    else walk_small<true>(st, t, y0, y1 - y0, window, region.x1);
}

// The general walk's edges, and the rows that horizontal edges cut off.
// Kept out of line: small triangles, the commonest, do not need it.
__attribute__((noinline)) void set_up_walk(EdgeWalks& out, const int64_t X[3], const int64_t Y[3], int64_t& row0,
                                           int64_t& row1) {
    const int64_t half = SUBPIXEL_ONE / 2;
    EdgeWalk lefts[2], rights[2];
    int32_t left_count = 0, right_count = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t j = (i + 1) % 3;
        const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        const int64_t bias = (dy < 0 || (dy == 0 && dx > 0)) ? 1 : 0;
        if (dy == 0) {
            // Horizontal: the edge only limits the rows.
            const int64_t limit = ceil_pixel(Y[i] - half);
            if (dx > 0) row0 = std::max(row0, limit);
            else row1 = std::min(row1, limit);
            continue;
        }
        // E at column x, row y: C(y) - 256 dY x, C(y) = 256 dX y + cb.
        const int64_t cb = dx * (half - Y[i]) - dy * (half - X[i]) + bias;
        EdgeWalk& e = dy > 0 ? rights[right_count++] : lefts[left_count++];
        if (dy > 0) {  // x < C / D: end = ceil(C / D) = floor((C + D - 1) / D)
            e.d = SUBPIXEL_ONE * dy;
            e.n_slope = SUBPIXEL_ONE * dx;
            e.n_base = cb + e.d - 1;
        } else {  // x > -C / D: start = floor(-C / D) + 1
            e.d = -SUBPIXEL_ONE * dy;
            e.n_slope = -SUBPIXEL_ONE * dx;
            e.n_base = -cb;
        }
        e.inv_d = 1.0 / double(e.d);
        divide(e.n_slope, e.d, e.inv_d, e.q_step, e.r_step);
    }
    // Vertex 0 is the top one, so edge 2-0 never goes down and 0-1 never
    // up: two right edges are 0-1 above 1-2, meeting at vertex 1; two left
    // ones are 2-0 above 1-2, meeting at vertex 2. Rows whose centres lie
    // below the middle vertex, or on it, take the lower edge.
    out.split = std::numeric_limits<int32_t>::max();
    out.split_left = left_count == 2;
    if (right_count == 2) {
        out.rights[0] = rights[0];
        out.rights[1] = rights[1];
        out.lefts[0] = out.lefts[1] = lefts[0];
        out.split = int32_t(ceil_pixel(Y[1] - half));
    } else if (left_count == 2) {
        out.lefts[0] = lefts[1];
        out.lefts[1] = lefts[0];
        out.rights[0] = out.rights[1] = rights[0];
        out.split = int32_t(ceil_pixel(Y[2] - half));
    } else {
        out.lefts[0] = out.lefts[1] = lefts[0];
        out.rights[0] = out.rights[1] = rights[0];
    }
}


// With SMALL_PATH false every triangle takes the general walk.
template <bool SMALL_PATH>
inline __attribute__((always_inline)) bool set_up(TriangleSetup& out, const ShadeState& st, const RVertex& a,
                                                  const RVertex& b, const RVertex& c) {
    if (!st.span) return false;
    const RVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    if (!snap_corners(v, X, Y)) return false;
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return false;
    if (area < 0 && st.cull_negative) return false;
    // The corners in order of positive area from the topmost, then leftmost
    // one: the planes then come out the same whichever corner the caller
    // named first.
    int32_t i0 = 0;
    for (int32_t i = 1; i < 3; ++i)
        if (Y[i] < Y[i0] || (Y[i] == Y[i0] && X[i] < X[i0])) i0 = i;
    const int32_t next = i0 == 2 ? 0 : i0 + 1, after = i0 == 0 ? 2 : i0 - 1;
    const int32_t i1 = area > 0 ? next : after, i2 = area > 0 ? after : next;
    area = area > 0 ? area : -area;
    const int64_t x0 = X[i0], y0 = Y[i0], x1 = X[i1], y1 = Y[i1], x2 = X[i2], y2 = Y[i2];

    // Rows whose centres lie within the vertical extent, and the same for columns.
    const int64_t half = SUBPIXEL_ONE / 2;
    const int64_t x_min = std::min({x0, x1, x2}), x_max = std::max({x0, x1, x2});
    const int64_t y_max = std::max(y1, y2);  // y0 is the least
    int64_t row0 = ceil_pixel(y0 - half);
    int64_t row1 = floor_pixel(y_max - half) + 1;
    const int64_t col0 = std::max<int64_t>(ceil_pixel(x_min - half), st.clip_x0);
    const int64_t col1 = std::min<int64_t>(floor_pixel(x_max - half) + 1, st.clip_x1);
    if (col0 >= col1) return false;
    out.small = SMALL_PATH && x_max - x_min < SMALL_COLUMNS * SUBPIXEL_ONE && y_max - y0 < SMALL_ROWS * SUBPIXEL_ONE;

    if (out.small) {
        // As in the walk, a horizontal bottom edge through a row of centres
        // leaves that row out (a top one cannot move row0).
        if (y1 == y2) row1 = ceil_pixel(y_max - half);
    } else {
        const int64_t x[3] = {x0, x1, x2}, y[3] = {y0, y1, y2};
        set_up_walk(out.walk, x, y, row0, row1);
    }
    row0 = std::max<int64_t>(row0, st.clip_y0);
    row1 = std::min<int64_t>(row1, st.clip_y1);
    if (row0 >= row1) return false;
    out.row0 = int32_t(row0);
    out.row1 = int32_t(row1);
    out.col0 = int32_t(col0);
    out.col1 = int32_t(col1);

    if (out.small) {
        // Corners relative to the centre of (col0, row0), which lies within
        // their box: below 2^11 across and 2^14 down, as are their deltas.
        // The centres tested lie less than 2^14 from a corner down (rows
        // within the extent) and 2^12 across (eight columns from one within
        // it), so every edge value, and one more row step, stays below 2^27.
        const int32_t px = int32_t(col0 * SUBPIXEL_ONE + half), py = int32_t(row0 * SUBPIXEL_ONE + half);
        // Edge i runs from corner i to corner i + 1; lane 3 repeats edge 0.
        const Lanes u = Lanes{int32_t(x0), int32_t(x1), int32_t(x2), int32_t(x0)} - px;
        const Lanes w = Lanes{int32_t(y0), int32_t(y1), int32_t(y2), int32_t(y0)} - py;
        const Lanes u_next = __builtin_shufflevector(u, u, 1, 2, 0, 1);
        const Lanes w_next = __builtin_shufflevector(w, w, 1, 2, 0, 1);
        const Lanes dx = u_next - u, dy = w_next - w;
        // -1 for an edge that owns its pixels (dy < 0, or dy = 0 < dx; |dx| < 2^11).
        const Lanes owns = ((dy << 12) - dx) >> 31;
        // E at the centre: dx (0 - w) - dy (0 - u).
        const Lanes at_origin = cross(u, w_next, u_next, w) - 1 - owns;
        const Lanes column_step = -dy << SUBPIXEL_BITS, row_step = dx << SUBPIXEL_BITS;
        const Lanes first_row[3] = {splat<0>(at_origin) + lane_multiples(splat<0>(column_step)),
                                    splat<1>(at_origin) + lane_multiples(splat<1>(column_step)),
                                    splat<2>(at_origin) + lane_multiples(splat<2>(column_step))};
        std::memcpy(out.lanes.first_row, first_row, sizeof first_row);
        std::memcpy(out.lanes.column_step, &column_step, sizeof column_step);
        std::memcpy(out.lanes.row_step, &row_step, sizeof row_step);
    }

    // Attribute planes, relative to the pixel holding the first corner.
    Planes& p = out.planes;
    p.ox = int32_t(x0 >> SUBPIXEL_BITS);
    p.oy = int32_t(y0 >> SUBPIXEL_BITS);
    // The edges in pixels would be the deltas / 256 and inv_area 2^16 / area;
    // scaling by powers of two commutes with rounding, so the deltas as they
    // are with 2^8 / area give the same planes.
    const double scale = 1.0 / double(SUBPIXEL_ONE);
    const double e1x = double(x1 - x0), e1y = double(y1 - y0);
    const double e2x = double(x2 - x0), e2y = double(y2 - y0);
    const double inv_area = double(SUBPIXEL_ONE) / double(area);
    const double cx = double(int64_t(p.ox) * SUBPIXEL_ONE + half - x0) * scale;
    const double cy = double(int64_t(p.oy) * SUBPIXEL_ONE + half - y0) * scale;
    const PlaneFrame f{Pair{e1x, e1x}, Pair{e1y, e1y}, Pair{e2x, e2x},      Pair{e2y, e2y},
                       Pair{inv_area, inv_area}, Pair{cx, cx},   Pair{cy, cy}};
    const RVertex &v0 = *v[i0], &v1 = *v[i1], &v2 = *v[i2];
    auto planes = [&](Plane& to_a, Plane& to_b, float RVertex::*a, float RVertex::*b) {
        set_planes(to_a, to_b, v0.*a, v1.*a, v2.*a, v0.*b, v1.*b, v2.*b, f);
    };
    // Blue and q together (textured Gouraud needs both, and no alpha); the
    // one not needed is set and never read.
    if (st.needs & NEED_RGB) planes(p.r, p.g, &RVertex::r, &RVertex::g);
    if (st.needs & (NEED_RGB | NEED_Q)) planes(p.b, p.q, &RVertex::b, &RVertex::oow);
    if (st.needs & NEED_ALPHA) planes(p.a, p.a, &RVertex::a, &RVertex::a);
    if (st.needs & NEED_ST0) planes(p.s0, p.t0, &RVertex::s0, &RVertex::t0);
    if (st.needs & NEED_ST1) {
        if (st.unit1_own_st) planes(p.s1, p.t1, &RVertex::s1, &RVertex::t1);
        else planes(p.s1, p.t1, &RVertex::s0, &RVertex::t0);
    }
    return true;
}

}  // namespace

bool set_up_triangle(TriangleSetup& out, const ShadeState& st, const RVertex& a, const RVertex& b,
                     const RVertex& c) {
    return set_up<true>(out, st, a, b, c);
}

bool set_up_triangle_walked(TriangleSetup& out, const ShadeState& st, const RVertex& a, const RVertex& b,
                            const RVertex& c) {
    return set_up<false>(out, st, a, b, c);
}

namespace {

// The general walk, row by row; out of line, as its set-up is.
__attribute__((noinline)) void draw_walk(const ShadeState& st, const TriangleSetup& t, Region region) {
    const int32_t clip_x0 = std::max(st.clip_x0, region.x0), clip_x1 = std::min(st.clip_x1, region.x1);
    if (std::max(t.col0, region.x0) >= std::min(t.col1, region.x1)) return;
    const int32_t y0 = std::max(t.row0, region.y0), y1 = std::min(t.row1, region.y1);
    if (y0 >= y1) return;

    // The side of two edges turns at split; a region may start below it.
    const EdgeWalks& w = t.walk;
    const bool below = y0 >= w.split;
    EdgeStepper left(w.lefts[below], y0), right(w.rights[below], y0);
    const int32_t turn = below ? y1 : std::min(w.split, y1);
    // Spans go to the shader a group of rows at a time.
    enum : int32_t { GROUP = 64 };
    int32_t xl[GROUP], xr[GROUP];
    for (int32_t y = y0; y < y1; y += GROUP) {
        const int32_t rows = std::min(int32_t(GROUP), y1 - y);
        for (int32_t i = 0; i < rows; ++i) {
            if (y + i == turn) {
                if (w.split_left) left = EdgeStepper(w.lefts[1], turn);
                else right = EdgeStepper(w.rights[1], turn);
            }
            xl[i] = int32_t(std::max<int64_t>(clip_x0, left.q + 1));
            xr[i] = int32_t(std::min<int64_t>(clip_x1, right.q));
            left.step();
            right.step();
        }
        st.span(st, t.planes, y, rows, xl, xr, region.x1);
    }
}

}  // namespace

void draw_triangle(const ShadeState& st, const TriangleSetup& t, Region region) {
    if (t.small) draw_small(st, t, region);
    else draw_walk(st, t, region);
}

}  // namespace rast
