// The calling thread's cheap bound against the set-up's exact coverage: it
// may keep a triangle that draws nothing, never drop one that draws a pixel,
// and every pixel drawn lies within it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>

#include "platform/rast/core/primitives.h"
#include "platform/rast/core/shade_state_build.h"
#include "platform/rast/core/triangle_bounds.h"
#include "tests/platform/rast/core/canvas.h"
#include "tests/platform/rast/core/recording_state.h"

using namespace rast;
using namespace rast_test;

namespace {

// The pixels the exact set-up draws, gathered by a span routine that only
// records them; nothing is written, so the target can be as large as any.
struct Drawn {
    int32_t x0, y0, x1, y1;  // exclusive ends; empty when x0 >= x1
};
Drawn g_drawn;

void record_spans(const ShadeState&, const Planes&, int32_t y0, int32_t rows, const int32_t* x0, const int32_t* x1,
                  int32_t) {
    for (int32_t i = 0; i < rows; ++i) {
        if (x0[i] >= x1[i]) continue;
        g_drawn.x0 = std::min(g_drawn.x0, x0[i]);
        g_drawn.x1 = std::max(g_drawn.x1, x1[i]);
        g_drawn.y0 = std::min(g_drawn.y0, y0 + i);
        g_drawn.y1 = std::max(g_drawn.y1, y0 + i + 1);
    }
}

Drawn exact_pixels(const ShadeState& st, const RVertex& a, const RVertex& b, const RVertex& c) {
    g_drawn = Drawn{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    TriangleSetup t;
    if (set_up_triangle(t, st, a, b, c)) draw_triangle(st, t, WHOLE_TARGET);
    return g_drawn;
}

ShadeState state_for(int32_t cull, int32_t clip_x0, int32_t clip_y0, int32_t clip_x1, int32_t clip_y1) {
    ShadeState st = recording_state(record_spans, cull, clip_x0, clip_y0, clip_x1, clip_y1);
    return st;
}

// Checks one triangle in all three corner orders; false once it failed.
bool holds(const ShadeState& st, RVertex a, RVertex b, RVertex c, int32_t& dropped_early) {
    const RVertex v[3] = {a, b, c};
    for (int32_t r = 0; r < 3; ++r) {
        const RVertex &p = v[r], &q = v[(r + 1) % 3], &s = v[(r + 2) % 3];
        const Drawn d = exact_pixels(st, p, q, s);
        PixelBounds bound;
        const bool kept = triangle_pixel_bounds(bound, st, p, q, s);
        dropped_early += !kept;
        if (d.x0 >= d.x1) continue;
        EXPECT_TRUE(kept && bound.x0 <= d.x0 && d.x1 <= bound.x1 && bound.y0 <= d.y0 && d.y1 <= bound.y1)
            << "corners (" << p.x << ", " << p.y << ") (" << q.x << ", " << q.y << ") (" << s.x << ", " << s.y
            << "), cull " << st.cull_negative << ", clip " << st.clip_x0 << " " << st.clip_y0 << " " << st.clip_x1
            << " " << st.clip_y1 << ": drawn x " << d.x0 << ".." << d.x1 << " y " << d.y0 << ".." << d.y1
            << (kept ? "" : ", dropped");
        if (::testing::Test::HasFailure()) return false;
    }
    return true;
}

}  // namespace

// Corners a snap away from pixel centres, rows and columns of centres and the
// clip window's edges, where a float bound that forgot the snap would lose a
// pixel; slivers and near-collinear triangles whose float area has the other
// sign than the snapped one, where a cull without a margin would; and corners
// far out, where float rounding is coarsest.
TEST(TriangleBounds, NeverDropsAPixelTheSetUpDraws) {
    const ShadeState states[] = {
        state_for(0, 0, 0, SIDE, SIDE),
        state_for(1, 0, 0, SIDE, SIDE),
        state_for(1, 40, 24, 41, 25),  // one pixel
        state_for(0, 37, 21, 44, 23),
    };
    std::mt19937 rng(28);
    // Offsets on a 1/2048 grid, up to three snaps either way.
    std::uniform_int_distribution<int32_t> nudge(-12, 12), pick(0, 3), step(-4000, 4000);
    auto near = [&](float centre) { return centre + float(nudge(rng)) / 2048.0f; };
    int32_t dropped_early = 0;
    for (const ShadeState& st : states) {
        // Pixel centres near the clip window's corner, or far out in the target.
        const float bases[] = {40.5f, 16380.5f};
        for (int32_t n = 0; n < 6000; ++n) {
            const float base_x = bases[n % 2], base_y = n % 2 ? 16370.5f : 24.5f;
            RVertex v[3];
            switch (pick(rng)) {
            case 0:  // tiny, around centres
                for (RVertex& p : v) p = vtx(near(base_x + float(pick(rng) - 1)), near(base_y + float(pick(rng) - 1)));
                break;
            case 1: {  // a sliver or near-collinear corner between two far ones
                const float dx = float(step(rng)) / 256.0f, dy = float(step(rng)) / 1024.0f;
                v[0] = vtx(near(base_x), near(base_y));
                v[1] = vtx(v[0].x + dx, v[0].y + dy);
                v[2] = vtx(near(v[0].x + dx * 0.5f), near(v[0].y + dy * 0.5f));
                break;
            }
            case 2:  // corners on rows or columns of centres
                for (RVertex& p : v)
                    p = vtx(pick(rng) % 2 ? base_x + float(pick(rng)) : near(base_x + float(step(rng)) / 512.0f),
                            pick(rng) % 2 ? base_y - float(pick(rng)) : near(base_y + float(step(rng)) / 512.0f));
                break;
            default:  // reaching in from far outside the target
                v[0] = vtx(near(-32767.5f), near(base_y));
                v[1] = vtx(near(base_x), near(32767.0f));
                v[2] = vtx(near(base_x + 1), near(base_y + 1));
                break;
            }
            if (!holds(st, v[0], v[1], v[2], dropped_early)) return;
        }
    }
    // The bound must also be worth its cost: most of these draw nothing.
    EXPECT_GT(dropped_early, 10000);
}

// What it drops: exactly the set-up's guard band, clear back faces, and
// triangles with no pixel centre in the clip window.
TEST(TriangleBounds, DropsWhatCertainlyDrawsNothing) {
    const ShadeState plain = state_for(0, 0, 0, SIDE, SIDE), culling = state_for(1, 0, 0, SIDE, SIDE);
    const ShadeState clipped = state_for(0, 10, 10, 20, 20);
    struct Case {
        const char* what;
        const ShadeState& st;
        RVertex a, b, c;
        bool kept;
    } cases[] = {
        {"inside the guard band", plain, vtx(-32768, 0), vtx(100, 0), vtx(0, 100), true},
        {"a corner beyond it", plain, vtx(-32768.004f, 0), vtx(100, 0), vtx(0, 100), false},
        {"a NaN corner", plain, vtx(NAN, 0), vtx(100, 0), vtx(0, 100), false},
        {"an infinite corner", plain, vtx(INFINITY, 0), vtx(100, 0), vtx(0, 100), false},
        {"front face", culling, vtx(0, 0), vtx(100, 0), vtx(0, 100), true},
        {"back face", culling, vtx(0, 0), vtx(0, 100), vtx(100, 0), false},
        {"back face, culling off", plain, vtx(0, 0), vtx(0, 100), vtx(100, 0), true},
        {"between two columns of centres", plain, vtx(3.6f, 0), vtx(4.4f, 0), vtx(4, 50), false},
        {"between two rows of centres", plain, vtx(0, 3.6f), vtx(50, 4.4f), vtx(0, 4.4f), false},
        {"left of the clip window", clipped, vtx(0, 0), vtx(9.4f, 0), vtx(0, 30), false},
        {"below it", clipped, vtx(0, 20.6f), vtx(30, 20.6f), vtx(0, 40), false},
        {"across it", clipped, vtx(0, 0), vtx(30, 0), vtx(0, 30), true},
    };
    for (const Case& c : cases) {
        PixelBounds bound;
        EXPECT_EQ(triangle_pixel_bounds(bound, c.st, c.a, c.b, c.c), c.kept) << c.what;
    }
}

#ifdef __SSE2__
// The calling thread's four-lane form against the plain one: the same answer
// and the same pixels, for corners of every kind (signed zeros, NaNs,
// infinities, the guard band's edge, ties between corners) and clip windows
// out to the extremes of int.
TEST(TriangleBounds, TheLaneFormIsThePlainOne) {
    const float specials[] = {0.0f, -0.0f, 0.5f, -0.5f, 3.4921875f, 7.5078125f, 32768.0f, -32768.0f,
                              32768.004f, -32768.004f, NAN, -NAN, INFINITY, -INFINITY, 1e-30f, 16383.5f};
    const ShadeState states[] = {
        state_for(0, 0, 0, SIDE, SIDE),
        state_for(1, 0, 0, SIDE, SIDE),
        state_for(0, 37, 21, 44, 23),
        state_for(1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
        state_for(0, INT32_MAX, 0, INT32_MIN, SIDE),
    };
    std::mt19937 rng(2812);
    std::uniform_int_distribution<int32_t> special(0, int32_t(std::size(specials)) - 1), kind(0, 4), whole(-60, 60),
        ulps(-1, 1);
    std::uniform_real_distribution<float> small(-40.0f, 40.0f), wide(-33000.0f, 33000.0f);
    auto coordinate = [&](float near) {
        switch (kind(rng)) {
        case 0: return specials[special(rng)];
        case 1: return wide(rng);
        case 2: return near;  // a tie with another corner
        case 3: {  // where a box edge lands on a whole pixel, or a float step either side
            const float edge = float(whole(rng)) + (ulps(rng) ? 0.4921875f : 0.5078125f);
            return std::nextafter(edge, edge + float(ulps(rng)));
        }
        default: return near + small(rng);
        }
    };
    int32_t kept = 0;
    for (const ShadeState& st : states)
        for (int32_t n = 0; n < 20000; ++n) {
            const float x = small(rng) + 20.0f, y = small(rng) + 20.0f;
            const RVertex a = vtx(coordinate(x), coordinate(y)), b = vtx(coordinate(x), coordinate(y)),
                          c = vtx(coordinate(x), coordinate(y));
            PixelBounds lanes{}, plain{};
            const bool lanes_kept = triangle_pixel_bounds(lanes, st, a, b, c);
            const bool plain_kept = triangle_pixel_bounds_scalar(plain, st, a, b, c);
            ASSERT_EQ(lanes_kept, plain_kept) << a.x << " " << a.y << " " << b.x << " " << b.y << " " << c.x << " "
                                              << c.y << " cull " << st.cull_negative;
            if (!plain_kept) continue;
            ++kept;
            ASSERT_TRUE(lanes.x0 == plain.x0 && lanes.y0 == plain.y0 && lanes.x1 == plain.x1 && lanes.y1 == plain.y1)
                << a.x << " " << a.y << " " << b.x << " " << b.y << " " << c.x << " " << c.y;
        }
    EXPECT_GT(kept, 10000);
}
#endif
