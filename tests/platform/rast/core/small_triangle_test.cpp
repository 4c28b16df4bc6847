// Small triangles take their own path (edge functions tested in lanes); the
// general edge walk must see no difference: the same set-up outcome and
// planes, the same span calls and the same run in every row, drawn whole or
// cut by clip windows and tiles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/rast/core/primitives.h"
#include "platform/rast/core/shade_state_build.h"
#include "tests/platform/rast/core/canvas.h"
#include "tests/platform/rast/core/recording_state.h"

using namespace rast;
using namespace rast_test;

namespace {

// What the span routine was asked to draw: per call the first row, the row
// count and the right end, then each row's run (empty ones as 0, 0).
std::vector<int32_t> g_calls;

void record_spans(const ShadeState&, const Planes&, int32_t y0, int32_t rows, const int32_t* x0, const int32_t* x1,
                  int32_t x_end) {
    g_calls.insert(g_calls.end(), {y0, rows, x_end});
    for (int32_t i = 0; i < rows; ++i) {
        const bool empty = x0[i] >= x1[i];
        g_calls.push_back(empty ? 0 : x0[i]);
        g_calls.push_back(empty ? 0 : x1[i]);
    }
}

ShadeState state_for(int32_t cull, int32_t clip_x0, int32_t clip_y0, int32_t clip_x1, int32_t clip_y1) {
    ShadeState st = recording_state(record_spans, cull, clip_x0, clip_y0, clip_x1, clip_y1);
    st.needs = NEED_RGB | NEED_ALPHA | NEED_Q | NEED_ST0 | NEED_ST1;  // every plane set up and compared
    st.unit1_own_st = 1;
    return st;
}

RVertex corner(int64_t x, int64_t y, std::mt19937& rng) {
    std::uniform_real_distribution<float> value(-300.0f, 300.0f);
    RVertex v = vtx(float(x) / 256.0f, float(y) / 256.0f, value(rng), value(rng), value(rng), value(rng),
                    0.5f + value(rng) / 1000.0f, value(rng), value(rng));
    v.s1 = value(rng);
    v.t1 = value(rng);
    return v;
}

std::vector<int32_t> spans_of(const ShadeState& st, const TriangleSetup& t, Region region) {
    g_calls.clear();
    draw_triangle(st, t, region);
    return g_calls;
}

}  // namespace

TEST(SmallTriangles, DrawAsTheGeneralWalkDoes) {
    // Corners on the 1/256 grid around a pixel centre near the clip window's
    // corner, often on rows and columns of centres (edges through centres,
    // horizontal and vertical edges), spanning up to and just past the
    // small path's limits, both windings.
    const ShadeState states[] = {
        state_for(0, 0, 0, SIDE, SIDE),
        state_for(1, 0, 0, SIDE, SIDE),
        state_for(0, 1003, 2002, 1006, 2004),  // cutting most triangles
        state_for(0, 1000, 2000, 1001, 2001),  // one pixel
    };
    struct Kind {
        const char* what;
        int32_t across, down;  // corner spread in 1/256 pixel
    } kinds[] = {
        {"a few pixels", 4 * 256, 4 * 256},
        {"up to eight columns", SMALL_COLUMNS * 256 + 2, 6 * 256},
        {"tall and narrow", 3 * 256, SMALL_ROWS * 256 + 2},
        {"slivers", 8, 2 * 256},
    };
    std::mt19937 rng(28);
    std::uniform_int_distribution<int32_t> coin(0, 3), cut(-2, 9);
    int32_t small = 0, drawn = 0;
    for (const ShadeState& st : states) {
        for (const Kind& kind : kinds) {
            std::uniform_int_distribution<int32_t> across(0, kind.across), down(0, kind.down);
            for (int32_t n = 0; n < 1500; ++n) {
                const int64_t bx = 1000 * 256 + 128 - 256 * cut(rng), by = 2000 * 256 + 128 - 256 * cut(rng);
                int64_t X[3], Y[3];
                for (int32_t i = 0; i < 3; ++i) {
                    X[i] = bx + across(rng);
                    Y[i] = by + down(rng);
                    if (coin(rng) == 0) X[i] = X[i] / 256 * 256 + 128;  // on a column of centres
                    if (coin(rng) == 0) Y[i] = Y[i] / 256 * 256 + 128;
                }
                if (coin(rng) == 0) {  // the spread at the kind's bound, give or take a little
                    X[0] = bx;
                    X[1] = bx + kind.across - coin(rng);
                }
                if (coin(rng) == 0) {
                    Y[0] = by;
                    Y[2] = by + kind.down - coin(rng);
                }
                if (coin(rng) == 0) Y[2] = Y[coin(rng) % 2];  // a horizontal edge
                if (coin(rng) == 0) X[1] = X[coin(rng) % 2 * 2];  // a vertical one
                RVertex v[3];
                for (int32_t i = 0; i < 3; ++i) v[i] = corner(X[i], Y[i], rng);

                TriangleSetup lanes, walked;
                const bool kept = set_up_triangle(lanes, st, v[0], v[1], v[2]);
                const std::string label = std::string(kind.what) + " case " + std::to_string(n) + ", clip " +
                                          std::to_string(st.clip_x0) + ", cull " + std::to_string(st.cull_negative);
                ASSERT_EQ(kept, set_up_triangle_walked(walked, st, v[0], v[1], v[2])) << label;
                if (!kept) continue;
                ++drawn;
                small += lanes.small;
                ASSERT_FALSE(walked.small);
                ASSERT_EQ(0, std::memcmp(&lanes.planes, &walked.planes, sizeof(Planes))) << label;
                // Whole, then cut by a tile's edges through the triangle.
                const int32_t cx = 1000 + cut(rng), cy = 2000 + cut(rng);
                const Region regions[] = {WHOLE_TARGET,
                                          {cx, 0, SIDE, SIDE},
                                          {0, 0, cx, SIDE},
                                          {0, cy, SIDE, SIDE},
                                          {cx - 1, cy - 3, cx + 2, cy + 1}};
                for (const Region& r : regions)
                    ASSERT_EQ(spans_of(st, lanes, r), spans_of(st, walked, r))
                        << label << ", region " << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
            }
        }
    }
    // Both paths were taken.
    EXPECT_GT(small, drawn / 2);
    EXPECT_LT(small, drawn);
}
