// Colour, alpha and texture combine as the viewer sets them, blending and the
// alpha test.
#include <gtest/gtest.h>

#include "platform/rast/core/pipeline.h"
#include "tests/platform/rast/core/canvas.h"
#include "tests/platform/rast/core/texture_memory.h"

using namespace rast;
using namespace rast_test;

namespace {

// Expected 8-bit channel values.
struct Rgb {
    int32_t r, g, b;
};

// A 2 x 2 ARGB4444 texture of one texel value.
TestTexture solid_texture(uint32_t argb4444) {
    return make_texture(12, 1, 1, 1, [&](int32_t, int32_t, int32_t) { return argb4444; });
}

// Two triangles cover the whole canvas with one colour, alpha and texture coordinate (10, 10) at
// every vertex; with single-texel textures that coordinate does not change the texel.
void fill(const PipelineState& s, Canvas& c, Rgb colour, float alpha) {
    const RVertex a = vtx(0, 0, float(colour.r), float(colour.g), float(colour.b), alpha, 1, 10, 10);
    const RVertex b = vtx(float(c.width), 0, float(colour.r), float(colour.g), float(colour.b), alpha, 1, 10, 10);
    const RVertex d = vtx(float(c.width), float(c.height), float(colour.r), float(colour.g), float(colour.b), alpha, 1, 10, 10);
    const RVertex e = vtx(0, float(c.height), float(colour.r), float(colour.g), float(colour.b), alpha, 1, 10, 10);
    raster_triangle(s, c.target(), a, b, d);
    raster_triangle(s, c.target(), a, d, e);
    raster_flush();
}

// The tolerances are about one step of a 5-bit channel (8) and a 6-bit channel (4), plus rounding.
void expect_colour(uint16_t c, Rgb want, const char* what) {
    EXPECT_NEAR(red_of(c), want.r, 9) << what;
    EXPECT_NEAR(green_of(c), want.g, 5) << what;
    EXPECT_NEAR(blue_of(c), want.b, 9) << what;
}

}  // namespace

TEST(Combine, TheViewersSettings) {
    // "texture x vertex colour" is worked from these values: 136 x 200 / 255 ≈ 107, 255 x 100 /
    // 255 = 100 and 68 x 255 / 255 = 68. Adding specular 60 gives 167, 160 and 128.
    const TestTexture base = solid_texture(0xf8f4);  // a 255, r 136, g 255, b 68
    const TestTexture env = solid_texture(0x80f0);   // a 136, r 0, g 255, b 0
    struct Case {
        const char* what;
        Combine color, alpha;
        int32_t environment;  // unit 1 blended into unit 0
        Rgb vertex;
        float vertex_alpha;
        Rgb want;
    } cases[] = {
        {"texture x vertex colour", {3, 1, 0, 1, 0}, {1, 0, 0, 2, 0}, 0, {200, 100, 255}, 0, {107, 100, 68}},
        {"plus specular in vertex alpha", {5, 1, 0, 1, 0}, {1, 0, 0, 2, 0}, 0, {200, 100, 255}, 60, {167, 160, 128}},
        {"specular saturates", {5, 1, 0, 1, 0}, {1, 0, 0, 2, 0}, 0, {255, 255, 255}, 200, {255, 255, 255}},
        {"environment blend", {3, 1, 0, 1, 0}, {1, 0, 0, 2, 0}, 1, {255, 255, 255}, 0, {63, 255, 31}},
        {"constant colour", {1, 0, 1, 2, 0}, {1, 0, 0, 2, 0}, 0, {10, 20, 30}, 0, {0, 255, 0}},
        {"vertex colour", {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 0, {10, 200, 30}, 0, {10, 200, 30}},
        {"texture x constant", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, 0, {0, 0, 0}, 0, {136, 0, 0}},
        {"inverted", {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 0, {10, 200, 30}, 0, {245, 55, 225}},
    };
    for (const Case& k : cases) {
        Canvas c(8, 8);
        PipelineState s = gouraud_state(c.width, c.height);
        s.color_combine = k.color;
        s.alpha_combine = k.alpha;
        // The tests read the low byte as red: 0xff0000ffu makes "texture x constant" 136 x 1 for
        // red and 0 for green and blue. Only the row whose local and other both equal 1 gets it;
        // the rest get green.
        s.constant_color = k.color.local == 1 && k.color.other == 1 ? 0xff0000ffu : 0xff00ff00u;
        s.units[0].source = base.view;
        s.units[1].source = env.view;
        // With env's alpha 136 / 255 ≈ 0.53, red is 136 + (0 − 136) x 0.53 ≈ 63, green stays 255,
        // and blue is 68 − 68 x 0.53 ≈ 31.
        if (k.environment) {
            s.units[1].rgb_function = 1;  // unit 1 passes its texel
            s.units[1].alpha_function = 1;
            s.units[0].rgb_function = 7;  // own + (upstream - own) x upstream alpha
            s.units[0].rgb_factor = 2;
            s.units[0].alpha_function = 1;
            s.units[0].alpha_factor = 8;
            s.unit1_own_st = 1;
        }
        touch(s);
        fill(s, c, k.vertex, k.vertex_alpha);
        expect_colour(c.at(4, 4), k.want, k.what);
    }
}

TEST(Combine, OneTextureUnitIgnoresUnitOne) {
    const TestTexture base = solid_texture(0xff00), env = solid_texture(0xf0f0);
    Canvas c(8, 8);
    PipelineState s = gouraud_state(c.width, c.height);
    s.color_combine = {3, 1, 0, 1, 0};
    s.units[0] = {0, 0, 0, 0, 0, 0, 0, 7, 2, 1, 8, 0, 0, base.view};
    s.units[1].source = env.view;
    // Unit 1's texture is set but not used; the result is base's red with no trace of env's green.
    s.texture_units = 1;
    touch(s);
    fill(s, c, {255, 255, 255}, 0);
    expect_colour(c.at(4, 4), {255, 0, 0}, "unit 1 absent: upstream is zero");
}

TEST(Blend, FactorsTheViewerUses) {
    struct Case {
        int32_t src, dst;
        float alpha;
        Rgb want;
    } cases[] = {
        {4, 0, 128, {200, 100, 0}},   // replace
        {1, 5, 255, {200, 100, 0}},   // opaque source
        {1, 5, 0, {0, 0, 200}},       // transparent source keeps the destination
        {1, 5, 128, {100, 50, 100}},  // half and half
        {4, 4, 0, {200, 100, 200}},   // additive
    };
    for (const Case& k : cases) {
        Canvas c(8, 8, rgb565(0, 0, 200));
        PipelineState s = gouraud_state(c.width, c.height);
        s.blend_rgb_src = k.src;
        s.blend_rgb_dst = k.dst;
        touch(s);
        fill(s, c, {200, 100, 0}, k.alpha);
        expect_colour(c.at(4, 4), k.want, "blend");
    }
}

// From the table: bit 0 passes when alpha is below the reference, bit 1 when equal and bit 2 when
// above. Function 3 passes at references 100 and 150, so alpha must be at most the reference.
TEST(AlphaTest, FunctionsAgainstTheReference) {
    // Alpha 100 against references below, at and above it.
    const bool expected[8][3] = {
        {false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
        {true, false, false},  {true, false, true},  {true, true, false},  {true, true, true},
    };
    const uint8_t references[3] = {50, 100, 150};
    for (int32_t f = 0; f < 8; ++f)
        for (int32_t k = 0; k < 3; ++k) {
            Canvas c(8, 8);
            PipelineState s = gouraud_state(c.width, c.height);
            s.alpha_test_function = f;
            s.alpha_reference = references[k];
            // Depth is written for passing fragments, so the depth check below can show that a
            // failed fragment leaves 0xffff.
            s.depth_mode = 2;
            s.depth_function = 7;
            touch(s);
            fill(s, c, {255, 255, 255}, 100);
            EXPECT_EQ(c.at(4, 4) != 0, expected[f][k]) << "function " << f << " reference " << int(references[k]);
            // A failed fragment writes no depth either.
            EXPECT_EQ(c.depth_at(4, 4) != 0xffff, expected[f][k]);
        }
}

TEST(Combine, ConsoleGlyphsShowTheConstantColourWhereTheFontIsOpaque) {
    // Alpha-8 font texel 255 inside the glyph, 0 outside; source-alpha blending.
    TestTexture font = make_texture(2, 1, 0, 1, [](int32_t, int32_t x, int32_t) { return x ? 255u : 0u; });
    Canvas c(8, 4, rgb565(0, 0, 255));
    PipelineState s = gouraud_state(c.width, c.height);
    s.color_combine = {3, 1, 1, 1, 0};
    s.alpha_combine = {3, 8, 1, 1, 0};
    s.blend_rgb_src = 1;
    s.blend_rgb_dst = 5;
    s.blend_alpha_src = 4;
    s.alpha_reference = 1;
    s.constant_color = 0xff00ffff;  // yellow
    s.units[0].source = font.view;
    touch(s);
    // Left half samples texel 0, right half texel 1 (point sampling, clamped).
    s.units[0].clamp_s = s.units[0].clamp_t = 1;
    touch(s);
    raster_triangle(s, c.target(), vtx(0, 0, 0, 0, 0, 0, 1, 0, 0), vtx(8, 0, 0, 0, 0, 0, 1, 256, 0),
                    vtx(8, 4, 0, 0, 0, 0, 1, 256, 0));
    raster_triangle(s, c.target(), vtx(0, 0, 0, 0, 0, 0, 1, 0, 0), vtx(8, 4, 0, 0, 0, 0, 1, 256, 0),
                    vtx(0, 4, 0, 0, 0, 0, 1, 0, 0));
    raster_flush();
    // Font alpha 0 with factors 1 and 5 keeps the destination, as in the transparent Blend row;
    // alpha 255 gives the constant yellow.
    EXPECT_EQ(c.at(1, 2), rgb565(0, 0, 255));
    EXPECT_EQ(c.at(6, 2), rgb565(255, 255, 0));
}
