// One-pixel lines: which pixels, shared end points, attributes and depth.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/rast/core/pipeline.h"
#include "tests/platform/rast/core/canvas.h"

using namespace rast;
using namespace rast_test;

namespace {

// Each draw with this state adds a constant to the destination. The tests read rgb565(8, 4, 8) as
// a pixel drawn once and rgb565(16, 8, 16) as a pixel drawn twice.
PipelineState counting(int32_t w, int32_t h) {
    PipelineState s = gouraud_state(w, h);
    s.color_combine = {1, 0, 1, 0, 0};
    s.constant_color = 0xff080408;
    s.blend_rgb_dst = 4;
    touch(s);
    return s;
}

// Any non-zero colour word counts as drawn. The set orders pixels by x and then y, so comparing it
// with a wanted set does not depend on the order the pixels were found.
std::set<std::pair<int32_t, int32_t>> drawn(const Canvas& c) {
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            if (c.at(x, y)) out.insert({x, y});
    return out;
}

}  // namespace

// The start pixel is drawn and the end pixel is not. In the steep case the row centres y = 1.5,
// 2.5, 3.5 and 4.5 meet the line at x = 3.625, 3.875, 4.125 and 4.375, which gives columns 3, 3, 4
// and 4.
TEST(Line, PixelsAlongTheMajorAxis) {
    using Pixels = std::set<std::pair<int32_t, int32_t>>;
    struct Case {
        float x0, y0, x1, y1;
        Pixels want;
    } cases[] = {
        {2.5f, 3.5f, 6.5f, 3.5f, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},  // end pixel not drawn
        {6.5f, 3.5f, 2.5f, 3.5f, {{3, 3}, {4, 3}, {5, 3}, {6, 3}}},  // from the other end
        {1.0f, 1.0f, 5.0f, 5.0f, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},  // diagonal
        {3.5f, 1.0f, 4.5f, 5.0f, {{3, 1}, {3, 2}, {4, 3}, {4, 4}}},  // steep: one pixel a row
        {2.0f, 2.0f, 2.0f, 2.0f, {}},                                 // zero length
    };
    // Each case gets a fresh canvas and state, so pixels from one case never show up in the next.
    for (const Case& k : cases) {
        Canvas c(10, 8);
        PipelineState s = counting(c.width, c.height);
        raster_line(s, c.target(), vtx(k.x0, k.y0), vtx(k.x1, k.y1));
        raster_flush();
        EXPECT_EQ(drawn(c), k.want) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    }
}

TEST(Line, ConnectedSegmentsDrawTheSharedPointOnce) {
    // Two chains, one along x and one along y, each bending at points that
    // fall inside pixels.
    Canvas c(40, 40);
    PipelineState s = counting(c.width, c.height);
    const float pts[][2] = {{2.2f, 3.1f}, {20.7f, 9.3f}, {38.5f, 4.0f}, {30.1f, 12.6f}, {33.4f, 38.2f}};
    for (int32_t i = 0; i < 4; ++i)
        raster_line(s, c.target(), vtx(pts[i][0], pts[i][1]), vtx(pts[i + 1][0], pts[i + 1][1]));
    raster_flush();
    // The segments' major-axis lengths sum to about 70 (18.5 + 17.8 + 8.6 + 25.6). So more than 60
    // pixels at the single-draw colour means little was dropped at the joins.
    EXPECT_GT(c.count(rgb565(8, 4, 8)), 60);
    EXPECT_EQ(c.count(rgb565(16, 8, 16)), 0);  // no pixel twice
}

TEST(Line, ColourInterpolatesAndDepthHides) {
    Canvas c(64, 8);
    PipelineState s = gouraud_state(c.width, c.height);
    s.depth_mode = 2;
    s.depth_function = 1;
    touch(s);
    raster_line(s, c.target(), vtx(0, 2.5f, 0, 0, 0, 255, 0.5f), vtx(64, 2.5f, 255, 0, 0, 255, 0.5f));
    raster_flush();
    for (int32_t x = 1; x < 64; ++x) EXPECT_GE(red_of(c.at(x, 2)), red_of(c.at(x - 1, 2)));
    // Pixel 32's centre lies at 32.5 / 64 of the line, so red is about 255 × 0.508 ≈ 130.
    EXPECT_NEAR(red_of(c.at(32, 2)), 130, 9);
    // A farther line over it is hidden; a nearer one shows.
    raster_line(s, c.target(), vtx(0, 2.5f, 0, 255, 0, 255, 0.25f), vtx(64, 2.5f, 0, 255, 0, 255, 0.25f));
    raster_flush();
    EXPECT_EQ(green_of(c.at(10, 2)), 0);
    raster_line(s, c.target(), vtx(0, 2.5f, 0, 0, 255, 255, 1.0f), vtx(64, 2.5f, 0, 0, 255, 255, 1.0f));
    raster_flush();
    EXPECT_EQ(c.at(10, 2), rgb565(0, 0, 255));
}

TEST(Line, ClippedToTheWindow) {
    Canvas c(20, 20);
    PipelineState s = counting(c.width, c.height);
    s.clip_x0 = 5;
    s.clip_y0 = 5;
    s.clip_x1 = 15;
    s.clip_y1 = 15;
    touch(s);
    raster_line(s, c.target(), vtx(-1000, -1000), vtx(1000, 1000));
    raster_line(s, c.target(), vtx(-1000, 10.5f), vtx(1000, 10.5f));
    raster_flush();
    for (const auto& [x, y] : drawn(c)) {
        EXPECT_GE(x, 5);
        EXPECT_LT(x, 15);
        EXPECT_GE(y, 5);
        EXPECT_LT(y, 15);
    }
    // Each line keeps columns 5 to 14: 10 pixels on the diagonal and 10 on the row at y 10. The
    // two share (10, 10), leaving 19.
    EXPECT_EQ(drawn(c).size(), 19u);  // the two lines cross at (10, 10)
    EXPECT_TRUE(c.guards_intact());
}
