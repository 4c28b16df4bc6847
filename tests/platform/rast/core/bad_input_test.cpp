// Bad input never crashes and never writes outside the buffers: non-finite and
// huge coordinates, degenerate primitives, and any value in any state field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/rast/core/pipeline.h"
#include "tests/platform/rast/core/canvas.h"
#include "tests/platform/rast/core/texture_memory.h"

using namespace rast;
using namespace rast_test;

namespace {

// Fed into positions, colours, 1/w and texture coordinates alike.
const float INF = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(BadInput, NonFiniteAndHugeCoordinates) {
    // Non-finite values, values far outside the 37 x 23 target, a tiny value, negative zero and
    // ordinary positions inside the target.
    const float values[] = {NaN, INF, -INF, 1e30f, -1e30f, 3e4f, -3e4f, 4e4f, 1e-30f, -0.0f, 5.0f, 12.5f};
    Canvas c(37, 23);
    PipelineState s = gouraud_state(c.width, c.height);
    // Depth and fog modes are set away from gouraud_state's zeros, so those stages also take the
    // bad values.
    s.depth_mode = 2;
    s.fog_mode = 2;
    // Changed fields need a new serial before drawing.
    touch(s);
    // Every ordered pair, 144 in all. In the second call a and b also land in the colour channels
    // and, through a, in 1/w.
    for (float a : values)
        for (float b : values) {
            raster_triangle(s, c.target(), vtx(a, 3), vtx(30, b), vtx(b, a));
            raster_triangle(s, c.target(), vtx(a, b, a, b, a, b, a), vtx(1, 20), vtx(30, 2));
            raster_line(s, c.target(), vtx(a, b), vtx(b, 7));
            raster_line(s, c.target(), vtx(3, 3, a, b, a, b, b), vtx(30, 17, 1, 2, 3, 4, a));
        }
    // The canvas is read only after raster_flush, as in every test here.
    raster_flush();
    // No write landed in the 4096 guard words before or after either buffer.
    EXPECT_TRUE(c.guards_intact());
}

TEST(BadInput, HugeTriangleStillCoversTheScreenExactly) {
    // Within the guard band a huge triangle is drawn, clipped to the target.
    Canvas c(31, 17);
    PipelineState s = gouraud_state(c.width, c.height);
    // The vertices reach from -30000 to 32000, so the 31 x 17 target lies wholly inside; every
    // pixel must take vtx's default white, 0xffff.
    raster_triangle(s, c.target(), vtx(-10000, -30000), vtx(32000, -30000), vtx(-10000, 32000));
    raster_flush();
    EXPECT_EQ(c.count(0xffff), c.width * c.height);
    EXPECT_TRUE(c.guards_intact());
}

// The canvas is cleared to 0, so count(0) == 256 proves that none of these primitives touched a
// pixel.
TEST(BadInput, DegenerateTrianglesAndLinesDrawNothing) {
    Canvas c(16, 16);
    PipelineState s = gouraud_state(c.width, c.height);
    raster_triangle(s, c.target(), vtx(2, 2), vtx(2, 2), vtx(2, 2));
    raster_triangle(s, c.target(), vtx(1, 1), vtx(8, 8), vtx(15, 15));   // collinear
    raster_triangle(s, c.target(), vtx(1, 1), vtx(8, 1), vtx(15, 1));    // flat
    raster_triangle(s, c.target(), vtx(3.5f, 3.5f), vtx(3.5001f, 3.5f), vtx(3.5f, 3.5001f));  // tiny
    raster_line(s, c.target(), vtx(4.5f, 4.5f), vtx(4.5f, 4.5f));
    raster_flush();
    EXPECT_EQ(c.count(0), 16 * 16);
}

TEST(BadInput, AnyValueInAnyStateField) {
    const TestTexture tex = make_texture(10, 3, 2, 4, [](int32_t k, int32_t x, int32_t y) { return uint32_t(k * 7 + x * 3 + y); });
    // A fixed seed replays the same 300 rounds on every run, so a failing round can be reproduced
    // by its number.
    std::mt19937 rng(7);
    // Both int32 extremes, small values and powers of two with their neighbours.
    const int32_t odd[] = {-2147483647 - 1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 15, 16, 17, 255, 1 << 20, 2147483647};
    auto pick = [&]() { return odd[rng() % (sizeof(odd) / sizeof(odd[0]))]; };
    for (int32_t round = 0; round < 300; ++round) {
        // Sizes run from 1 x 1 to 40 x 30.
        const int32_t w = 1 + int32_t(rng() % 40), h = 1 + int32_t(rng() % 30);
        Canvas c(w, h);
        PipelineState s = gouraud_state(w, h);
        s.depth_mode = pick();
        s.depth_function = pick();
        s.depth_mask = pick();
        s.alpha_test_function = pick();
        s.alpha_reference = uint8_t(pick());
        // Only every third round gets a random clip rectangle; the others keep clipping to the
        // canvas.
        if (round % 3 == 0) {
            s.clip_x0 = pick();
            s.clip_y0 = pick();
            s.clip_x1 = pick();
            s.clip_y1 = pick();
        }
        s.cull_mode = pick();
        s.color_combine = {pick(), pick(), pick(), pick(), pick()};
        s.alpha_combine = {pick(), pick(), pick(), pick(), pick()};
        s.blend_rgb_src = pick();
        s.blend_rgb_dst = pick();
        s.blend_alpha_src = pick();
        s.blend_alpha_dst = pick();
        s.constant_color = uint32_t(rng());
        s.fog_mode = pick();
        s.fog_color = uint32_t(rng());
        for (uint8_t& f : s.fog_table) f = uint8_t(rng());
        s.unit1_own_st = pick();
        s.texture_units = pick();
        for (TexUnitState& u : s.units) {
            u.min_filter = pick();
            u.mag_filter = pick();
            u.mipmap_mode = pick();
            u.lod_blend = pick();
            // Every seventh round gives lod_bias NaN; the others give a picked value scaled by
            // 0.01.
            u.lod_bias = round % 7 == 0 ? NaN : float(pick()) * 0.01f;
            u.clamp_s = pick();
            u.clamp_t = pick();
            u.rgb_function = pick();
            u.rgb_factor = pick();
            u.alpha_function = pick();
            u.alpha_factor = pick();
            u.rgb_invert = pick();
            u.alpha_invert = pick();
            u.source = tex.view;
            // Each corruption repeats on its own period, so they fall in different rounds and
            // sometimes together; round 0 takes all of them at once.
            if (round % 5 == 0) u.source.memory = nullptr;
            if (round % 11 == 0) u.source.format = pick();
            if (round % 13 == 0) u.source.level_count = pick();
            if (round % 17 == 0) u.source.log2_width = pick();
            if (round % 19 == 0) u.source.log2_height = pick();
            // One randomly chosen level offset is replaced.
            if (round % 23 == 0) u.source.level_offset[rng() % MAX_TEXTURE_LEVELS] = uint32_t(pick());
            if (round % 29 == 0) u.source.memory_size = uint32_t(pick());
        }
        touch(s);
        std::uniform_real_distribution<float> pos(-20.0f, 60.0f), any(-1e3f, 1e3f);
        for (int32_t i = 0; i < 8; ++i) {
            auto v = [&]() {
                // The third field is 1/w, kept between 0 and 1. Positions span -20 to 60, so
                // vertices fall both inside and outside a canvas of at most 40 x 30.
                return RVertex{pos(rng), pos(rng), std::fabs(any(rng)) * 1e-3f, any(rng), any(rng), any(rng), any(rng),
                               any(rng), any(rng), any(rng), any(rng)};
            };
            raster_triangle(s, c.target(), v(), v(), v());
            raster_line(s, c.target(), v(), v());
        }
        raster_flush();
        // The test stops at the first round that wrote outside, and the failure reports that
        // round.
        ASSERT_TRUE(c.guards_intact()) << "round " << round;
    }
}

// A view whose levels do not all lie in its memory is not sampled at all (it
// reads as the blank texel); one that fits exactly is.
TEST(BadInput, TextureLevelsOutsideTheirMemoryAreRefused) {
    // Every texel is 0xffff, so a sampled pixel reads 0xffff and a refused view gives something
    // else.
    const TestTexture tex = make_texture(10, 3, 3, 4, [](int32_t, int32_t, int32_t) { return 0xffffu; });
    struct Case {
        const char* what;
        void (*change)(TextureView&);
        bool sampled;
    };
    // From these rows, the last level takes two bytes: a memory_size of level_offset[3] + 2 just
    // holds it, while + 1 leaves it one byte short.
    const Case cases[] = {
        {"as made", [](TextureView&) {}, true},
        {"ending with the last level", [](TextureView& v) { v.memory_size = v.level_offset[3] + 2; }, true},
        {"one byte short", [](TextureView& v) { v.memory_size = v.level_offset[3] + 1; }, false},
        {"no memory size", [](TextureView& v) { v.memory_size = 0; }, false},
        {"last level past the end", [](TextureView& v) { v.level_offset[3] = v.memory_size - 1; }, false},
        {"level offset near 2^32", [](TextureView& v) { v.level_offset[1] = 0xfffffff8u; }, false},
        {"taller than the memory", [](TextureView& v) { v.log2_height = 8; }, false},
    };
    for (const Case& k : cases) {
        Canvas c(8, 8);
        PipelineState s = gouraud_state(c.width, c.height);
        s.color_combine = {3, 8, 0, 1, 0};  // one x texture
        s.units[0].source = tex.view;
        k.change(s.units[0].source);
        touch(s);
        // The two triangles cover the 8 x 8 canvas, so a sampled view gives all 64 pixels and a
        // refused one gives none.
        raster_triangle(s, c.target(), vtx(0, 0), vtx(8, 0), vtx(0, 8));
        raster_triangle(s, c.target(), vtx(8, 0), vtx(8, 8), vtx(0, 8));
        raster_flush();
        EXPECT_EQ(c.count(0xffff), k.sampled ? 64 : 0) << k.what;
        EXPECT_TRUE(c.guards_intact()) << k.what;
    }
}
