// Texture memory: sizes, address range, downloads and what the units sample.
#include <string>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/raster_control.h"
#include "rast_fixture.h"

namespace rast_test {
namespace {

TEST(RastTextureMemory, ChainSizesRoundEachLevelToEightBytes) {
    start_library();
    struct Case {
        int32_t lw, lh, levels, format;
        uint32_t bytes;
    };
    // Each level halves both sides until a side reaches 1, then only the other halves, and each
    // level rounds up to 8 bytes; e.g. 8 x 5 with 9 levels in RGB 565: 256 x 32 is 16384 bytes,
    // then 4096, 1024, 256, 64, 8 x 1 is 16, and 4 x 1, 2 x 1 and 1 x 1 take 8 each.
    const Case cases[] = {
        {8, 8, 5, RAST_TEXFMT_RGB_565, 131072 + 32768 + 8192 + 2048 + 512},
        {7, 6, 5, RAST_TEXFMT_ARGB_4444, 16384 + 4096 + 1024 + 256 + 64},
        {7, 6, 1, RAST_TEXFMT_ALPHA_8, 8192},
        {6, 7, 2, RAST_TEXFMT_ALPHA_INTENSITY_88, 16384 + 4096},
        {1, 0, 2, RAST_TEXFMT_RGB_565, 8 + 8},        // 2x1 and 1x1 each round up
        {3, 0, 4, RAST_TEXFMT_ALPHA_8, 8 + 8 + 8 + 8},  // 8:1 down to 1x1
        {0, 3, 1, RAST_TEXFMT_RGB_565, 16},
        {0, 0, 1, RAST_TEXFMT_ALPHA_8, 8},
        {8, 5, 9, RAST_TEXFMT_RGB_565, 16384 + 4096 + 1024 + 256 + 64 + 16 + 8 + 8 + 8},
    };
    for (const Case& c : cases) {
        // tex_info turns side logarithms into the generation's codes, so one table serves both
        // generations.
        RastTexInfo info = tex_info(c.lw, c.lh, c.levels, c.format, nullptr);
        EXPECT_EQ(rastTexMemRequired(3, &info), c.bytes) << c.lw << "x" << c.lh << " " << c.levels;
    }
    RastTexInfo ok = tex_info(4, 4, 1, RAST_TEXFMT_RGB_565, nullptr);
    EXPECT_EQ(rastTexMemRequired(1, &ok), 0u) << "only both level sets";
    // A null description needs no memory.
    EXPECT_EQ(rastTexMemRequired(3, nullptr), 0u);
    rastShutdown();
}

TEST(RastTextureMemory, CodesOutsideTheGenerationsRangeAreRefused) {
    start_library();
    // Raw (small_lod, large_lod, aspect, format).
#if RIPLA_GEN == 2
    const int32_t bad[][4] = {
        {0, -1, 3, 10}, {9, 9, 3, 10}, {4, 5, 3, 10},  // small before large
        {0, 0, 7, 10},  {0, 0, -1, 10},                // aspect beyond 8:1
        {0, 0, 3, 11},  {0, 0, 3, 0},  {9, 0, 3, 10},  // a tenth level
    };
    // Largest side 256 down to 1 x 1, nine square levels: tex_info(8, 8, 9) gives large 8 - 8 = 0
    // and small 0 + 9 - 1 = 8.
    const int32_t good[4] = {8, 0, 3, 10};
#else
    const int32_t bad[][4] = {
        {0, 9, 0, 10},  {-1, 3, 0, 10}, {5, 4, 0, 10},
        {0, 0, 4, 10},  {0, 8, -4, 10}, {0, 0, 1, 10},  // 2:1 with a larger side of 1
        {0, 8, 0, 3},   {-1, 8, 3, 10},                 // a tenth level
    };
    // The same nine-level 256 x 256 chain: smallest 8 - 8 = 0, largest 8, aspect 0.
    const int32_t good[4] = {0, 8, 0, 10};
#endif
    // Raw codes are needed because tex_info cannot produce most of these; each must report 0
    // bytes.
    for (const auto& b : bad) {
        RastTexInfo info{b[0], b[1], b[2], b[3], nullptr};
        EXPECT_EQ(rastTexMemRequired(3, &info), 0u) << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
    }
    RastTexInfo info{good[0], good[1], good[2], good[3], nullptr};
    EXPECT_GT(rastTexMemRequired(3, &info), 0u);
    rastShutdown();
}

TEST(RastTextureMemory, EachUnitHasItsOwnRange) {
    start_library();
    // Without a board description, units 0 and 1 each get 4 MiB from address 0; units outside that
    // range report 0.
    EXPECT_EQ(rastTexMinAddress(0), 0u);
    EXPECT_EQ(rastTexMaxAddress(0), 4u << 20);
    EXPECT_EQ(rastTexMaxAddress(1), 4u << 20);
    EXPECT_EQ(rastTexMaxAddress(2), 0u);
    EXPECT_EQ(rastTexMaxAddress(-1), 0u);
    rastShutdown();
    // A one-unit board with 64 KiB: unit 1 then has no range and downloads to it fail.
    start_library("units=1,texmem=65536");
    EXPECT_EQ(rastTexMaxAddress(0), 65536u);
    EXPECT_EQ(rastTexMaxAddress(1), 0u);
    static uint16_t texels[8 * 8];
    RastTexInfo info = tex_info(3, 3, 1, RAST_TEXFMT_RGB_565, texels);
    EXPECT_TRUE(rastTexDownloadMipMap(0, 0, 3, &info));
    EXPECT_FALSE(rastTexDownloadMipMap(1, 0, 3, &info)) << "unit the board lacks";
    rastShutdown();
}

TEST(RastTextureMemory, DownloadsOutsideMemoryOrWithBadArgumentsAreRefused) {
    start_library("texmem=65536");
    static uint16_t texels[64 * 64];
    RastTexInfo info = tex_info(6, 6, 1, RAST_TEXFMT_RGB_565, texels);  // 8192 bytes
    RastTexInfo no_data = tex_info(6, 6, 1, RAST_TEXFMT_RGB_565, nullptr);
    RastTexInfo bad_format = tex_info(6, 6, 1, 11, texels);
    struct Case {
        int32_t unit;
        uint32_t address;
        int32_t even_odd;
        const RastTexInfo* info;
        bool ok;
    };
    // 64 x 64 RGB 565 is 8192 bytes, so 57344 is the last start that fits; 57352 overruns by 8,
    // and 0xfffffff8 plus 8192 would wrap past 32 bits to a small address, which must not pass.
    const Case cases[] = {
        {0, 0, 3, &info, true},
        {0, 65536 - 8192, 3, &info, true},
        {1, 65536 - 8192, 3, &info, true},
        {0, 65536 - 8184, 3, &info, false},  // one block past the end
        {0, 65536, 3, &info, false},
        {0, 0xfffffff8u, 3, &info, false},   // wraps around
        {0, 2, 3, &info, false},             // not on an 8-byte boundary
        {2, 0, 3, &info, false},
        {-1, 0, 3, &info, false},
        {0, 0, 1, &info, false},
        {0, 0, 3, &no_data, false},
        {0, 0, 3, &bad_format, false},
        {0, 0, 3, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(rastTexDownloadMipMap(c.unit, c.address, c.even_odd, c.info)), c.ok)
            << "unit " << c.unit << " address " << c.address;
    rastShutdown();
}

TEST(RastTextureMemory, ASourceOutsideMemoryIsIgnored) {
    start_library("texmem=65536");
    ASSERT_TRUE(open_display());
    static uint16_t texels[64 * 64];
    RastTexInfo info = tex_info(6, 6, 1, RAST_TEXFMT_RGB_565, texels);
    // A valid source first, so the refused ones below have a non-default state to leave unchanged.
    rastTexSource(0, 65536 - 8192, 3, &info);
    std::vector<uint8_t> before = saved_state();
    rastTexSource(0, 65536 - 8184, 3, &info);
    rastTexSource(0, 65536, 3, &info);
    rastTexSource(0, 4, 3, &info);
    rastTexSource(2, 0, 3, &info);
    EXPECT_EQ(saved_state(), before);
    rastShutdown();
}

// Texture colour straight to the pixel; uniform textures sample exactly.
class RastTexturing : public RastTest {
protected:
    void SetUp() override {
        RastTest::SetUp();
        // Colour and alpha both take the texture, so each pixel shows the sampled texel.
        rastColorCombine(3, 8, 0, 1, 0);  // one x texture
        rastAlphaCombine(3, 8, 0, 1, 0);
    }
    // A quad over (100..300, 100..300) sampling texture coordinate (s, t) of
    // unit 0 and (s1, t1) of unit 1 everywhere.
    void draw_quad(float s, float t, float s1 = 0, float t1 = 0) {
        // Corners go around the square; the two triangles share the diagonal from v[0] to v[2],
        // and constant coordinates make every covered pixel sample the same texel.
        Vert v[4] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
        for (Vert& x : v) {
            x.r = x.g = x.b = 255;
            x.s0 = s, x.t0 = t, x.s1 = s1, x.t1 = t1;
        }
        draw(v[0], v[1], v[2]);
        draw(v[0], v[2], v[3]);
    }
};

TEST_F(RastTexturing, SamplingReadsTextureMemoryNotTheHostCopy) {
    std::vector<uint16_t> texels(16 * 16, rgb565(255, 0, 0));
    RastTexInfo info = tex_info(4, 4, 1, RAST_TEXFMT_RGB_565, texels.data());
    ASSERT_TRUE(rastTexDownloadMipMap(0, 0, 3, &info));
    rastTexSource(0, 0, 3, &info);
    // Only the host array changes; the pixel stays red until the next download copies green into
    // texture memory.
    std::fill(texels.begin(), texels.end(), rgb565(0, 255, 0));  // host copy only
    draw_quad(100, 100);
    EXPECT_EQ(pixel(200, 200), rgb565(255, 0, 0));

    ASSERT_TRUE(rastTexDownloadMipMap(0, 0, 3, &info));  // memory overwritten
    draw_quad(100, 100);
    EXPECT_EQ(pixel(200, 200), rgb565(0, 255, 0));
}

TEST_F(RastTexturing, ARefusedDownloadWritesNothing) {
    rastShutdown();
    start_library("texmem=65536");
    ASSERT_TRUE(open_display());
    rastColorCombine(3, 8, 0, 1, 0);
    declare_app_layout();
    std::vector<uint16_t> red(64 * 64, rgb565(255, 0, 0)), blue(64 * 64, rgb565(0, 0, 255));
    RastTexInfo red_info = tex_info(6, 6, 1, RAST_TEXFMT_RGB_565, red.data());
    RastTexInfo blue_info = tex_info(6, 6, 1, RAST_TEXFMT_RGB_565, blue.data());
    // Red fills the last 8192 bytes; the refused blue downloads, 8 bytes past the end and then 2
    // bytes off alignment, must leave it untouched.
    ASSERT_TRUE(rastTexDownloadMipMap(0, 65536 - 8192, 3, &red_info));
    EXPECT_FALSE(rastTexDownloadMipMap(0, 65536 - 8184, 3, &blue_info));
    EXPECT_FALSE(rastTexDownloadMipMap(0, 65536 - 8190, 3, &blue_info));
    rastTexSource(0, 65536 - 8192, 3, &red_info);
    draw_quad(10, 10);
    EXPECT_EQ(pixel(200, 200), rgb565(255, 0, 0));
    draw_quad(250, 250);  // the last texels, next to where the refused write would go
    EXPECT_EQ(pixel(200, 200), rgb565(255, 0, 0));
}

TEST_F(RastTexturing, MipChainsLandLevelByLevel) {
    // 4x2 with levels 4x2 (16 bytes), 2x1 (4 bytes, 8 in memory), 1x1:
    // the host levels are packed, the memory levels start on 8-byte steps.
    uint16_t texels[8 + 2 + 1];
    for (uint16_t& t : texels) t = rgb565(255, 0, 0);
    texels[10] = rgb565(0, 0, 255);  // the 1x1 level
    // The host array packs the levels back to back: 4 x 2 at texels 0..7, 2 x 1 at 8..9, 1 x 1 at
    // 10; in memory they start at bytes 0, 16 and 24.
    RastTexInfo info = tex_info(2, 1, 3, RAST_TEXFMT_RGB_565, texels);
    EXPECT_EQ(rastTexMemRequired(3, &info), 16u + 8u + 8u);
    ASSERT_TRUE(rastTexDownloadMipMap(0, 0, 3, &info));
    rastTexSource(0, 0, 3, &info);
    rastTexMipMapMode(0, 1, 0);
    // Hundreds of texels per pixel select the smallest level.
    Vert a{100, 100}, b{200, 100}, c{100, 200};
    // Coordinates grow by 256 * 64 * 100 along each 100-pixel edge, far more than one texel per
    // pixel.
    b.s0 = 256 * 64 * 100;
    c.t0 = 256 * 64 * 100;
    draw(a, b, c);
    // Blue can only come from the 1 x 1 level read at byte 24, so this checks the 8-byte step in
    // memory against the packed host layout.
    EXPECT_EQ(pixel(120, 120), rgb565(0, 0, 255));
}

TEST_F(RastTexturing, UnitOneUsesItsOwnCoordinatesOnlyWhenAsked) {
    // Unit 1: a 2x1 texture, red on the left, green on the right. Unit 0
    // passes upstream (unit 1) through: factor one x other.
    uint16_t env[2] = {rgb565(255, 0, 0), rgb565(0, 255, 0)};
    uint16_t base[1] = {rgb565(255, 255, 255)};
    // A 2 x 1 texture for unit 1 and a 1 x 1 white base for unit 0; white times unit 1's colour
    // leaves unit 1's colour at the pixel.
    RastTexInfo env_info = tex_info(1, 0, 1, RAST_TEXFMT_RGB_565, env);
    RastTexInfo base_info = tex_info(0, 0, 1, RAST_TEXFMT_RGB_565, base);
    ASSERT_TRUE(rastTexDownloadMipMap(0, 0, 3, &base_info));
    ASSERT_TRUE(rastTexDownloadMipMap(1, 0, 3, &env_info));
    rastTexSource(0, 0, 3, &base_info);
    rastTexSource(1, 0, 3, &env_info);
    rastTexCombine(1, 1, 0, 1, 0, 0, 0);
    rastTexCombine(0, 3, 8, 3, 8, 0, 0);

    unit1_own_coordinates(false);
    // Unit 0 at s 64 and unit 1 at s 192: the expected colours show 64 lands on the red texel and
    // 192 on the green one, so the pixel tells which s unit 1 used.
    draw_quad(64, 32, 192, 32);
    EXPECT_EQ(pixel(200, 200), rgb565(255, 0, 0)) << "unit 1 at unit 0's s";
    unit1_own_coordinates(true);
    draw_quad(64, 32, 192, 32);
    EXPECT_EQ(pixel(200, 200), rgb565(0, 255, 0)) << "unit 1 at its own s";
    unit1_own_coordinates(false);
    draw_quad(64, 32, 192, 32);
    // Switching back off must make unit 1 follow unit 0's coordinates again.
    EXPECT_EQ(pixel(200, 200), rgb565(255, 0, 0));
}

// A download over memory that queued triangles still sample: those show the
// texels they were drawn with, later ones the new texels, whatever the
// number of workers.
TEST_F(RastTexturing, ADownloadWaitsForTheTrianglesQueuedBeforeIt) {
    const int32_t default_threads = rast::raster_threads();
    for (int32_t threads : {1, 2, 3, 8}) {
        rast::raster_set_threads(threads);
        // A fresh red download each round, since the previous round left green in memory.
        std::vector<uint16_t> texels(16 * 16, rgb565(255, 0, 0));
        RastTexInfo info = tex_info(4, 4, 1, RAST_TEXFMT_RGB_565, texels.data());
        ASSERT_TRUE(rastTexDownloadMipMap(0, 0, 3, &info));
        rastTexSource(0, 0, 3, &info);
        rastBufferClear(0, 0, 0xffff);
        // 200 quads over the same pixels so that, with workers, most are still queued when the
        // download below overwrites the memory they sample.
        for (int32_t i = 0; i < 200; ++i) draw_quad(100, 100);  // still queued, most of them
        std::fill(texels.begin(), texels.end(), rgb565(0, 255, 0));
        ASSERT_TRUE(rastTexDownloadMipMap(0, 0, 3, &info));
        // A second quad to the right, drawn after the download, must show green while the first
        // region stays red.
        Vert v[4] = {{350, 100}, {550, 100}, {550, 300}, {350, 300}};
        for (Vert& x : v) x.r = x.g = x.b = 255;
        draw(v[0], v[1], v[2]);
        draw(v[0], v[2], v[3]);
        EXPECT_EQ(pixel(200, 200), rgb565(255, 0, 0)) << threads << " threads";
        EXPECT_EQ(pixel(450, 200), rgb565(0, 255, 0)) << threads << " threads";
    }
    // The default worker count is put back for the tests that follow.
    rast::raster_set_threads(default_threads);
}

}  // namespace
}  // namespace rast_test
