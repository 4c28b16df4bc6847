// Texturing: perspective correction, level of detail and bias, bilinear
// weights, wrap and clamp, and the four texel formats.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rast/core/pipeline.h"
#include "tests/platform/rast/core/canvas.h"
#include "tests/platform/rast/core/texture_memory.h"

using namespace rast;
using namespace rast_test;

namespace {

// Colour = the texture colour of unit 0; point sampling, no mip-mapping.
PipelineState textured_state(int32_t w, int32_t h, const TextureView& view) {
    PipelineState s = gouraud_state(w, h);
    s.color_combine = {3, 8, 0, 1, 0};  // one x texture
    s.units[0].source = view;
    touch(s);
    return s;
}

// A screen-aligned rectangle with texture coordinates s0..s1, t0..t1 and a
// constant w.
void textured_rect(const PipelineState& s, Canvas& c, float x0, float y0, float x1, float y1, float s0,
                   float t0, float s1, float t1, float w = 1.0f) {
    const float q = 1.0f / w;
    const RVertex a = vtx(x0, y0, 255, 255, 255, 255, q, s0, t0), b = vtx(x1, y0, 255, 255, 255, 255, q, s1, t0);
    const RVertex d = vtx(x1, y1, 255, 255, 255, 255, q, s1, t1), e = vtx(x0, y1, 255, 255, 255, 255, q, s0, t1);
    raster_triangle(s, c.target(), a, b, d);
    raster_triangle(s, c.target(), a, d, e);
    raster_flush();
}

uint32_t rgb565_texel(int32_t r, int32_t g, int32_t b) { return rgb565(r, g, b); }

}  // namespace

TEST(Texture, RecedingCheckerboardIsPerspectiveCorrect) {
    // 8 x 8 checkerboard; a quad whose left edge is at w = 1 and right edge at
    // w = 6, s running 0..256 across it: the texel at each pixel must follow
    // s = lerp(s/w) / lerp(1/w), not the screen-linear s.
    TestTexture tex = make_texture(10, 3, 3, 1, [](int32_t, int32_t x, int32_t y) {
        return (x + y) % 2 ? rgb565_texel(255, 255, 255) : 0u;
    });
    Canvas c(200, 40);
    PipelineState s = textured_state(c.width, c.height, tex.view);
    const float x0 = 0, x1 = 200, w0 = 1, w1 = 6;
    const RVertex a = vtx(x0, 0, 255, 255, 255, 255, 1 / w0, 0, 0), b = vtx(x1, 0, 255, 255, 255, 255, 1 / w1, 256, 0);
    const RVertex d = vtx(x1, 40, 255, 255, 255, 255, 1 / w1, 256, 256 * 40 / 200.0f);
    const RVertex e = vtx(x0, 40, 255, 255, 255, 255, 1 / w0, 0, 256 * 40 / 200.0f);
    raster_triangle(s, c.target(), a, b, d);
    raster_triangle(s, c.target(), a, d, e);
    raster_flush();
    int32_t checked = 0;
    const int32_t y = 20;
    for (int32_t x = 0; x < 200; ++x) {
        const double f = (x + 0.5 - x0) / (x1 - x0);
        const double q = (1 - f) / w0 + f / w1;
        const double sx = (f * 256 / w1) / q;
        const double ty = (256 * (y + 0.5) / 200.0 * ((1 - f) / w0 + f / w1)) / q;
        const double u = sx / 32.0, v = ty / 32.0;  // texels
        if (std::fabs(u - std::round(u)) < 0.02 || std::fabs(v - std::round(v)) < 0.02) continue;
        const bool white = (int32_t(u) + int32_t(v)) % 2;
        EXPECT_EQ(c.at(x, y), white ? 0xffff : 0) << "x " << x << " u " << u;
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

TEST(Texture, MipLevelFollowsTexelsPerPixelAndBias) {
    // 64 x 64 texture, 7 levels, each a solid colour; s 0..256 spans 64 texels.
    const uint32_t colours[7] = {rgb565_texel(255, 0, 0),   rgb565_texel(0, 255, 0),   rgb565_texel(0, 0, 255),
                                 rgb565_texel(255, 255, 0), rgb565_texel(0, 255, 255), rgb565_texel(255, 0, 255),
                                 rgb565_texel(255, 255, 255)};
    TestTexture tex = make_texture(10, 6, 6, 7, [&](int32_t k, int32_t, int32_t) { return colours[k]; });
    struct Case {
        float side;  // pixels the 64 texels cover: rho = 64 / side
        float bias;
        int32_t level;
    } cases[] = {
        {128, 0, 0},  {64, 0, 0},   {40, 0, 0},   {20, 0, 1},  {16, 0.2f, 2}, {12, 0, 2},  {7, 0, 3},
        {3, 0, 4},    {20, 0.5f, 2}, {40, 0.5f, 1}, {16, -1, 1}, {16, 1, 3},  {1.5f, 0, 5}, {16, 9, 6},
        {16, -9, 0},
    };
    for (const Case& k : cases) {
        Canvas c(160, 160);
        PipelineState s = textured_state(c.width, c.height, tex.view);
        s.units[0].mipmap_mode = 1;
        s.units[0].lod_bias = k.bias;
        touch(s);
        textured_rect(s, c, 10, 10, 10 + k.side, 10 + k.side, 0, 0, 256, 256);
        const int32_t centre = int32_t(10 + k.side / 2);
        EXPECT_EQ(c.at(centre, centre), colours[k.level]) << "side " << k.side << " bias " << k.bias;
    }
}

TEST(Texture, MinificationAndMagnificationFiltersByLevelOfDetail) {
    // 2 x 2 texture black/white columns. Magnified: bilinear gives greys in
    // between; minified with a point minification filter: no greys.
    TestTexture tex = make_texture(10, 1, 1, 1, [](int32_t, int32_t x, int32_t) {
        return x ? rgb565_texel(255, 255, 255) : 0u;
    });
    Canvas c(64, 64);
    PipelineState s = textured_state(c.width, c.height, tex.view);
    s.units[0].min_filter = 0;
    s.units[0].mag_filter = 1;
    s.units[0].clamp_s = s.units[0].clamp_t = 1;
    touch(s);
    textured_rect(s, c, 0, 0, 64, 8, 0, 0, 256, 256);  // 2 texels over 64 pixels: magnified
    int32_t greys = 0;
    for (int32_t x = 0; x < 64; ++x) greys += c.at(x, 4) != 0 && c.at(x, 4) != 0xffff;
    EXPECT_GT(greys, 20);
    textured_rect(s, c, 0, 20, 64, 22, 0, 0, 256 * 64, 256);  // 64 repeats: minified
    greys = 0;
    for (int32_t x = 0; x < 64; ++x) greys += c.at(x, 21) != 0 && c.at(x, 21) != 0xffff;
    EXPECT_EQ(greys, 0);
}

TEST(Texture, BilinearWeightsWrapAndClamp) {
    // 2 x 1 texture: black, white. One texel is 128 units; centres at 64, 192.
    TestTexture tex = make_texture(13, 1, 0, 1, [](int32_t, int32_t x, int32_t) { return x ? 0xffffu : 0xff00u; });
    struct Case {
        float s;
        int32_t clamp;
        int32_t grey;  // 0..255 expected
    } cases[] = {
        {64, 0, 0}, {192, 0, 255}, {128, 0, 127}, {96, 0, 63}, {160, 0, 191},
        {0, 0, 127},   // wraps: half texel 1, half texel 0
        {0, 1, 0},     // clamps to texel 0
        {250, 1, 255}, {256, 0, 127}, {-64, 0, 255},
    };
    for (const Case& k : cases) {
        Canvas c(8, 8);
        PipelineState s = textured_state(c.width, c.height, tex.view);
        s.units[0].min_filter = s.units[0].mag_filter = 1;
        s.units[0].clamp_s = s.units[0].clamp_t = k.clamp;
        touch(s);
        textured_rect(s, c, 0, 0, 8, 8, k.s, 64, k.s, 64);
        EXPECT_NEAR(green_of(c.at(3, 3)), k.grey, 3) << "s " << k.s << " clamp " << k.clamp;
    }
}

TEST(Texture, PointSamplingWrapsOrClampsEachAxis) {
    // 4 x 4 texture, texel (x, y) has red 64 x, green 64 y; texel = 64 units.
    TestTexture tex = make_texture(10, 2, 2, 1, [](int32_t, int32_t x, int32_t y) {
        return rgb565_texel(x * 80, y * 80, 0);
    });
    struct Case {
        float s, t;
        int32_t clamp_s, clamp_t;
        int32_t tx, ty;
    } cases[] = {
        {70, 10, 0, 0, 1, 0},  {326, 10, 0, 0, 1, 0},  {326, 10, 1, 0, 3, 0}, {-10, 10, 0, 0, 3, 0},
        {-10, 10, 1, 0, 0, 0}, {10, -10, 0, 0, 0, 3},  {10, -10, 0, 1, 0, 0}, {10, 600, 0, 1, 0, 3},
        {10, 600, 0, 0, 0, 1},
    };
    for (const Case& k : cases) {
        Canvas c(8, 8);
        PipelineState s = textured_state(c.width, c.height, tex.view);
        s.units[0].clamp_s = k.clamp_s;
        s.units[0].clamp_t = k.clamp_t;
        touch(s);
        textured_rect(s, c, 0, 0, 8, 8, k.s, k.t, k.s, k.t);
        EXPECT_EQ(c.at(3, 3), rgb565(k.tx * 80, k.ty * 80, 0)) << k.s << "," << k.t;
    }
}

TEST(Texture, EveryFormatWidensItsChannels) {
    struct Case {
        int32_t format;
        uint32_t texel;
        int32_t r, g, b, a;
    } cases[] = {
        {10, 0xf800, 255, 0, 0, 255},  {10, 0x07e0, 0, 255, 0, 255}, {10, 0x0821, 8, 4, 8, 255},
        {12, 0xf0a5, 0, 170, 85, 255}, {12, 0x8f00, 255, 0, 0, 136}, {13, 0x40c8, 200, 200, 200, 64},
        {2, 0x9c, 156, 156, 156, 156},
    };
    for (const Case& k : cases) {
        TestTexture tex = make_texture(k.format, 1, 1, 1, [&](int32_t, int32_t, int32_t) { return k.texel; });
        Canvas c(4, 4);
        PipelineState s = textured_state(c.width, c.height, tex.view);
        textured_rect(s, c, 0, 0, 4, 4, 0, 0, 256, 256);
        EXPECT_EQ(c.at(1, 1), rgb565(k.r, k.g, k.b)) << "format " << k.format;
        // Alpha shown as grey: a white constant times the other alpha, the texture's.
        s.color_combine = {3, 2, 0, 2, 0};
        s.alpha_combine.other = 1;
        touch(s);
        textured_rect(s, c, 0, 0, 4, 4, 0, 0, 256, 256);
        EXPECT_NEAR(green_of(c.at(1, 1)), k.a, 4) << "format " << k.format;
    }
}

TEST(Texture, SamplingFollowsTextureMemoryAfterAFlush) {
    TestTexture tex = make_texture(10, 1, 1, 1, [](int32_t, int32_t, int32_t) { return 0xf800u; });
    Canvas c(4, 4);
    PipelineState s = textured_state(c.width, c.height, tex.view);
    textured_rect(s, c, 0, 0, 4, 4, 0, 0, 256, 256);
    EXPECT_EQ(c.at(1, 1), 0xf800);
    for (size_t i = 0; i < 8; i += 2) {  // overwritten in place, same state
        tex.memory[tex.view.level_offset[0] + i] = 0x1f;
        tex.memory[tex.view.level_offset[0] + i + 1] = 0;
    }
    textured_rect(s, c, 0, 0, 4, 4, 0, 0, 256, 256);
    EXPECT_EQ(c.at(1, 1), 0x001f);
}

TEST(Texture, RectangularTextureSpansUnitsByItsLargerSide) {
    // 128 x 64 (as the console font): s 0..256 covers 128 texels, t 0..128 covers 64.
    TestTexture tex = make_texture(2, 7, 6, 1, [](int32_t, int32_t x, int32_t y) {
        return uint32_t(x == 100 && y == 50 ? 255 : 0);
    });
    Canvas c(8, 8);
    PipelineState s = textured_state(c.width, c.height, tex.view);
    const float su = 100.5f * 2, tu = 50.5f * 2;  // texel centre in units
    textured_rect(s, c, 0, 0, 8, 8, su, tu, su, tu);
    EXPECT_EQ(c.at(3, 3), 0xffff);
    textured_rect(s, c, 0, 0, 8, 8, su + 2, tu, su + 2, tu);
    EXPECT_EQ(c.at(3, 3), 0);
}
