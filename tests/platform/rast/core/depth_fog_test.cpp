// The w-buffer: encoding, every depth function, the depth mask; the fog table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rast/core/depth_encoding.h"
#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/texel_cache.h"
#include "tests/platform/rast/core/canvas.h"

using namespace rast;
using namespace rast_test;

namespace {

// Covers the whole canvas with two triangles that share the diagonal from (0, 0) to (width,
// height). Every vertex has the same q = 1/w, so depth and fog see one w everywhere. The flush
// lets the caller read pixels right after the call.
void fill_quad(const PipelineState& s, Canvas& c, float w, float r = 255, float g = 255, float b = 255) {
    const float q = 1.0f / w;
    raster_triangle(s, c.target(), vtx(0, 0, r, g, b, 255, q), vtx(float(c.width), 0, r, g, b, 255, q),
                    vtx(float(c.width), float(c.height), r, g, b, 255, q));
    raster_triangle(s, c.target(), vtx(0, 0, r, g, b, 255, q), vtx(float(c.width), float(c.height), r, g, b, 255, q),
                    vtx(0, float(c.height), r, g, b, 255, q));
    raster_flush();
}

}  // namespace

// The cases show the code's shape: each doubling of w adds 0x1000, so 1024 = 2^10 gives 0xa000,
// and 1.5 lands halfway at 0x0800. Values of w below 1, zero or negative give 0. Values of 65535
// and up, infinity and NaN saturate at 0xffff.
TEST(WDepth, EncodingIsMonotonicWithRelativePrecision) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float w;
        int32_t code;
    } cases[] = {{1.0f, 0},      {1.5f, 0x0800},  {2.0f, 0x1000},  {3.0f, 0x1800},    {1024.0f, 0xa000},
                 {65535.0f, 0xffff}, {65536.0f, 0xffff}, {0.5f, 0},  {-3.0f, 0},         {0.0f, 0},
                 {inf, 0xffff},  {nan, 0xffff}};
    for (const Case& k : cases) EXPECT_EQ(encode_w_depth(k.w), k.code) << k.w;
    int32_t previous = -1;
    // Steps of 0.03% in w walk the whole range, so no code may fall below the one before it.
    for (float w = 1.0f; w < 65536.0f; w *= 1.0003f) {
        const int32_t code = encode_w_depth(w);
        EXPECT_GE(code, previous);
        previous = code;
    }
    // One code step is at most 1/4096 of w.
    EXPECT_NE(encode_w_depth(1000.0f), encode_w_depth(1000.0f * (1.0f + 1.0f / 4000.0f)));
}

TEST(WDepth, DrawnDepthIsTheEncodedW) {
    Canvas c(8, 8);
    PipelineState s = gouraud_state(c.width, c.height);
    s.depth_mode = 2;
    s.depth_function = 7;
    touch(s);
    fill_quad(s, c, 300.0f);
    EXPECT_EQ(c.depth_at(3, 3), encode_w_depth(300.0f));
}

TEST(WDepth, EveryFunctionAgainstNearerEqualAndFarther) {
    // Stored depth: w = 100. Incoming: nearer (50), equal (100), farther (200).
    const bool expected[8][3] = {
        {false, false, false},  // 0 never
        {true, false, false},   // 1 less
        {false, true, false},   // 2 equal
        {true, true, false},    // 3 less or equal
        {false, false, true},   // 4 greater
        {true, false, true},    // 5 not equal
        {false, true, true},    // 6 greater or equal
        {true, true, true},     // 7 always
    };
    const float incoming[3] = {50.0f, 100.0f, 200.0f};
    for (int32_t f = 0; f < 8; ++f)
        for (int32_t k = 0; k < 3; ++k) {
            for (int32_t mask = 0; mask < 2; ++mask) {
                // The canvas starts with black colour and depth preset to w = 100. Because
                // fill_quad draws white, any non-zero colour means the fragment passed.
                Canvas c(16, 4, 0, uint16_t(encode_w_depth(100.0f)));
                PipelineState s = gouraud_state(c.width, c.height);
                s.depth_mode = 2;
                s.depth_function = f;
                s.depth_mask = mask;
                touch(s);
                fill_quad(s, c, incoming[k]);
                const bool drawn = c.at(5, 2) != 0;
                EXPECT_EQ(drawn, expected[f][k]) << "function " << f << " case " << k;
                const int32_t depth = c.depth_at(5, 2);
                // Depth is written only when the test passes and the mask is on; otherwise the
                // stored w = 100 stays.
                EXPECT_EQ(depth, drawn && mask ? encode_w_depth(incoming[k]) : encode_w_depth(100.0f))
                    << "function " << f << " case " << k << " mask " << mask;
            }
        }
}

TEST(WDepth, NearerSurfaceHidesFartherWhateverTheOrder) {
    Canvas c(16, 16);
    PipelineState s = gouraud_state(c.width, c.height);
    s.depth_mode = 2;
    // Function 3 is less-or-equal. Red at w = 10 goes in first, green at 20 is rejected as
    // farther, and blue at 5 replaces red as nearer.
    s.depth_function = 3;
    touch(s);
    fill_quad(s, c, 10.0f, 255, 0, 0);
    fill_quad(s, c, 20.0f, 0, 255, 0);
    EXPECT_EQ(c.at(7, 7), rgb565(255, 0, 0));
    fill_quad(s, c, 5.0f, 0, 0, 255);
    EXPECT_EQ(c.at(7, 7), rgb565(0, 0, 255));
}

TEST(Fog, TableEntriesStandForPowersOfTwoOfW) {
    uint8_t table[64];
    for (int32_t i = 0; i < 64; ++i) table[i] = uint8_t(i * 4);
    // Entry i at w = 2^(i/4), linear in w between entries, ends hold.
    struct Case {
        double w, intensity;
    } cases[] = {{1.0, 0},    {0.25, 0},  {2.0, 16},  {1024.0, 160}, {std::exp2(41 / 4.0), 164},
                 {(std::exp2(10.0) + std::exp2(41 / 4.0)) / 2, 162}, {1e9, 252}, {60000.0, 252}};
    // Worked values: entry 40 (160) sits at w = 2^(40/4) = 1024, and entry 41 (164) at 2^(41/4).
    // Halfway between those two w values gives 162, so interpolation is linear in w, not in its
    // logarithm. A w of 1e9 holds the last entry, 63 * 4 = 252, and w = 0.25 holds entry 0.
    for (const Case& k : cases) EXPECT_NEAR(fog_intensity_at(table, k.w), k.intensity, 1e-6) << k.w;

    // Drawn: black vertex colour fogged towards white.
    for (const Case& k : cases) {
        if (k.w < 1.0 || k.w > 65000.0) continue;
        Canvas c(8, 8);
        PipelineState s = gouraud_state(c.width, c.height);
        s.fog_mode = 2;
        s.fog_color = 0x00ffffff;
        std::copy(table, table + 64, s.fog_table);
        touch(s);
        fill_quad(s, c, float(k.w), 0, 0, 0);
        // Black fogged towards white makes the green channel follow the intensity. The tolerance
        // of 5 allows for the channel's quantisation.
        EXPECT_NEAR(green_of(c.at(4, 4)), k.intensity, 5) << k.w;
    }
}

TEST(Fog, ViewerTableLeavesNearSurfacesClearAndHidesFarOnes) {
    uint8_t table[64] = {};
    const int32_t ramp[6] = {11, 34, 65, 104, 148, 199};
    // Entries up to 40 (w up to 1024) stay zero, entries 41 to 46 ramp up, and from entry 47 on
    // they hold 255.
    for (int32_t i = 41; i < 64; ++i) table[i] = i <= 46 ? uint8_t(ramp[i - 41]) : 255;
    struct Case {
        float w;
        int32_t red;
    } cases[] = {{100.0f, 255}, {1024.0f, 255}, {std::exp2f(43 / 4.0f), 255 - 65}, {4000.0f, 0}};
    for (const Case& k : cases) {
        Canvas c(8, 8);
        PipelineState s = gouraud_state(c.width, c.height);
        s.fog_mode = 2;
        s.fog_color = 0;
        std::copy(table, table + 64, s.fog_table);
        touch(s);
        fill_quad(s, c, k.w, 255, 255, 255);
        EXPECT_NEAR(red_of(c.at(4, 4)), k.red, 9) << k.w;
    }
}
