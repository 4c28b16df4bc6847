// The TGA reader: accepted shapes and their codes, pixel kinds and texel
// packings, the box filter, and every rejected file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "texture/tga_fixture.h"
#include "texture/texture_image.h"

namespace {

// Result of one load: the loader's return value and the record it filled, which the caller frees
// with free_texture_texels when ok is nonzero.
struct Loaded {
    int ok;
    TextureImage texture;
};

// Writes the file (its first cut bytes when cut is given) to a temporary path and loads it into a
// freshly reset record with the given format, alpha and level count. The file is removed whether
// or not the load succeeded.
Loaded load(const TgaFile& file, int32_t format, uint8_t alpha, uint8_t levels,
            size_t cut = SIZE_MAX) {
    Loaded out{0, {}};
    reset_texture_image(&out.texture);
    const std::string path = write_tga(file, cut);
    out.ok = load_tga_texture(path.c_str(), &out.texture, format, alpha, levels);
    std::remove(path.c_str());
    return out;
}

// Packs 8-bit channels into 5-6-5 by dropping low bits: rgb565(200, 100, 48) is (25 << 11) | (25
// << 5) | 6 = 0xCB26.
uint16_t rgb565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

TEST(TgaReader, ChainShapeAndCodesOfEachBuild) {
    struct Case {
        uint16_t width, height;
        uint8_t levels;
        int32_t gen2[3], gen3[3];  // small_lod, large_lod, aspect
        uint32_t chain_pixels;
    };
    // chain_pixels counts the base texels plus those of each smaller level. For 128 x 64 with 4
    // levels that is 128x64, 64x32, 32x16, 16x8 and 8x4, so 8192 + 2048 + 512 + 128 + 32.
    const Case cases[] = {
        {256, 256, 4, {4, 0, 3}, {4, 8, 0}, 65536 + 16384 + 4096 + 1024 + 256},
        {128, 64, 4, {5, 1, 2}, {3, 7, 1}, 8192 + 2048 + 512 + 128 + 32},
        {8, 64, 3, {5, 2, 6}, {3, 6, -3}, 512 + 128 + 32 + 8},
        // The short side runs out before the levels do: 64x8, 32x4, 16x2, 8x1, 4x1.
        {64, 8, 4, {6, 2, 0}, {2, 6, 3}, 512 + 128 + 32 + 8 + 4},
        {1, 1, 0, {8, 8, 3}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TextureImage before;
        reset_texture_image(&before);
        const std::string path = write_tga(uniform_tga(c.width, c.height, 200, 100, 48));
        TextureImage t = before;
        // Fields outside the image are set to marker values before the load, so the checks below
        // show the loader leaves them as they were.
        t.mem_size = 1234;
        t.residency[1].last_used = 99;
        ASSERT_TRUE(load_tga_texture(path.c_str(), &t, 10, 0, c.levels));
        std::remove(path.c_str());
#if RIPLA_GEN == 2
        const int32_t* codes = c.gen2;
#else
        const int32_t* codes = c.gen3;
#endif
        EXPECT_EQ(t.small_lod, codes[0]);
        EXPECT_EQ(t.large_lod, codes[1]);
        EXPECT_EQ(t.aspect, codes[2]);
        EXPECT_EQ(t.format, 10);
        EXPECT_EQ(t.mem_size, 1234u) << "left to the cache";
        EXPECT_EQ(t.residency[1].last_used, 99u);
        EXPECT_EQ(t.residency[0].start_address, NOT_RESIDENT_ADDRESS);
        // A uniform image keeps its colour at every level.
        for (uint32_t i = 0; i < c.chain_pixels; ++i)
            ASSERT_EQ(t.data[i], rgb565(200, 100, 48)) << "texel " << i;
        // Frees the texels each successful load allocates, once per case.
        free_texture_texels(&t);
    }
}

TEST(TgaReader, PixelKindsAndPackings) {
    // Builds a 1 x 1 uncompressed file of the given depth whose body is exactly the given pixel
    // bytes.
    auto one_pixel = [](uint8_t depth, std::vector<uint8_t> bytes) {
        TgaFile f = tga_header(1, 1, depth);
        f.body = bytes;
        return f;
    };
    TgaFile mapped = one_pixel(8, {});
    // Header byte 1 marks a colour map. Bytes 5 and 6 are its entry count, low byte first, and
    // byte 7 is the entry depth in bits.
    mapped.header[1] = 1;
    mapped.header[5] = 3;  // three entries
    mapped.header[7] = 24;
    mapped.body = {1, 2, 3, 4, 5, 6, 0x30, 0x60, 0x90, 2};  // entry 2: blue 0x30, green 0x60, red 0x90
    TgaFile full_map = one_pixel(8, {});
    full_map.header[1] = 1;
    full_map.header[6] = 1;  // 256 entries
    full_map.header[7] = 24;
    full_map.body.assign(256 * 3, 0);
    full_map.body[255 * 3 + 2] = 0xF0;  // the last entry is red
    full_map.body.push_back(255);
    TgaFile past_the_map = mapped;
    past_the_map.body = {1, 2, 3, 4, 5, 6, 0x30, 0x60, 0x90, 3};  // entries 0 to 2 are stored
    TgaFile one_entry = mapped;
    one_entry.header[5] = 1;
    one_entry.body = {0xFF, 0xFF, 0xFF, 255};
    struct Case {
        const char* name;
        TgaFile file;
        int32_t format;
        uint8_t alpha;
        int32_t stored_format;
        uint16_t texel;
    };
    // In the first case 0x7FFF holds 31 in each 5-bit field, and 31 << 3 is 248. rgb565(248, 248,
    // 248) is 0xF800 | 0x07C0 | 0x001F = 0xFFDF. With format 12 the texel holds the top four bits
    // of alpha, red, green and blue: 127 >> 4 = 7, 0x12 >> 4 = 1, 0x34 >> 4 = 3 and 0x56 >> 4 = 5
    // give 0x7135.
    const Case cases[] = {
        {"16-bit, bits 0-14: 248 each", one_pixel(16, {0xFF, 0x7F}), 10, 0, 10, 0xFFDF},
        {"16-bit, bit 15 changes nothing", one_pixel(16, {0xFF, 0xFF}), 10, 0, 10, 0xFFDF},
        {"16-bit blue only", one_pixel(16, {0x1F, 0x00}), 12, 0x35, 12, 0x300F},
        {"16-bit red gets the alpha asked for", one_pixel(16, {0x00, 0x7C}), 13, 0x35, 13, 0x35F8},
        {"24-bit, format 12, alpha 127: nibble 7", one_pixel(24, {0x56, 0x34, 0x12}), 12, 127, 12, 0x7135},
        {"24-bit, format 13", one_pixel(24, {0x56, 0x34, 0x12}), 13, 0x80, 13, 0x8012},
        {"24-bit, format 10", one_pixel(24, {0xFF, 0x84, 0x08}), 10, 0, 10, 0x0C3F},
        {"other format codes are 10", one_pixel(24, {0xFF, 0x84, 0x08}), 99, 0, 10, 0x0C3F},
        {"32-bit keeps its own alpha", one_pixel(32, {0x56, 0x34, 0x12, 0xC8}), 13, 0x11, 13, 0xC812},
        {"32-bit alpha in format 12", one_pixel(32, {0x56, 0x34, 0x12, 0xC8}), 12, 0x11, 12, 0xC135},
        {"8-bit through the colour map", mapped, 12, 0xA0, 12, 0xA963},
        {"8-bit, index 255 of 256 entries", full_map, 13, 0x01, 13, 0x01F0},
        {"8-bit, an index past the stored map reads black", past_the_map, 12, 0xA0, 12, 0xA000},
        {"8-bit, index 255 of one white entry reads black", one_entry, 13, 0x01, 13, 0x0100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No extra levels are asked for, so data[0] is the single base texel.
        Loaded l = load(c.file, c.format, c.alpha, 0);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.texture.format, c.stored_format);
        EXPECT_EQ(l.texture.data[0], c.texel);
        free_texture_texels(&l.texture);
    }
}

TEST(TgaReader, BoxFilterTruncatesAndStaysInsideTheImage) {
    // Red 0, 1, 2, 4 in a 2 x 2 block: (0 + 1 + 2 + 4) >> 2 = 1. Format 13
    // keeps red whole as the intensity.
    TgaFile square = tga_header(2, 2, 24);
    // Each pixel is stored blue, green, red, and only red varies.
    for (uint8_t red : {0, 1, 2, 4}) square.body.insert(square.body.end(), {9, 9, red});
    Loaded l = load(square, 13, 0, 1);
    ASSERT_TRUE(l.ok);
    // The 2 x 2 base fills texels 0 to 3, so the one extra 1 x 1 level is texel 4, and its low
    // byte is the averaged red.
    EXPECT_EQ(l.texture.data[4] & 0xFF, 1);
    free_texture_texels(&l.texture);

    // 16 x 2 with red = pixel number (row 1 holds 16..31) and four levels:
    // every block taller than 2 is cut to the image and averaged over what
    // it holds. Levels 16x2, 8x1, 4x1, 2x1, 1x1 start at 0, 32, 40, 44, 46.
    TgaFile wide = tga_header(16, 2, 24);
    // Red equals the pixel's index, row 0 first, so sums over any block follow from the indices.
    for (uint8_t i = 0; i < 32; ++i) wide.body.insert(wide.body.end(), {0, 0, i});
    l = load(wide, 13, 0, 4);
    ASSERT_TRUE(l.ok);
    const uint16_t* t = l.texture.data;
    EXPECT_EQ(t[32] & 0xFF, (0 + 1 + 16 + 17) >> 2);
    EXPECT_EQ(t[39] & 0xFF, (14 + 15 + 30 + 31) >> 2);
    EXPECT_EQ(t[40] & 0xFF, (0 + 1 + 2 + 3 + 16 + 17 + 18 + 19) >> 3);
    // Level 2x1 starts at 44, so texel 45 is its right half. Pixels 8..15 sum to 92 and 24..31 to
    // 220, and 312 >> 4 = 19.
    EXPECT_EQ(t[45] & 0xFF, (92 + 220) >> 4);  // pixels 8..15 and 24..31
    // All 32 pixels sum to 496, and 496 >> 5 = 15.
    EXPECT_EQ(t[46] & 0xFF, (31 * 32 / 2) >> 5);
    free_texture_texels(&l.texture);
}

TEST(TgaReader, RejectedFilesLeaveTheRecordUntouched) {
    auto with = [](TgaFile f, int at, uint8_t value) {
        f.header[at] = value;
        return f;
    };
    TgaFile mapped = tga_header(2, 1, 8);
    mapped.header[1] = 1;
    mapped.header[5] = 2;
    mapped.header[7] = 24;
    mapped.body = {1, 2, 3, 4, 5, 6, 0, 1};
    const TgaFile good = uniform_tga(16, 16, 1, 2, 3);
    const size_t good_size = 18 + good.body.size();
    struct Case {
        const char* name;
        TgaFile file;
        uint8_t levels;
        size_t cut;
    };
    // An 8 x 8 image allows 4, 2 and 1 below the base, three levels, so four is rejected. The 64 x
    // 8 case above took four because the chain follows the long side. Cutting the mapped file at
    // 18 + 5 leaves five of its six map bytes.
    const Case cases[] = {
        {"width 100", uniform_tga(100, 4, 1, 2, 3), 0, SIZE_MAX},
        {"width 512", uniform_tga(512, 256, 1, 2, 3), 0, SIZE_MAX},
        {"width 0", uniform_tga(0, 16, 1, 2, 3), 0, SIZE_MAX},
        {"height 3", uniform_tga(4, 3, 1, 2, 3), 0, SIZE_MAX},
        {"run-length type 9", with(mapped, 2, 9), 0, SIZE_MAX},
        {"run-length type 10", with(good, 2, 10), 0, SIZE_MAX},
        {"depth 15", with(good, 16, 15), 0, SIZE_MAX},
        {"8-bit without colour map", with(mapped, 1, 0), 0, SIZE_MAX},
        {"8-bit with 16-bit map entries", with(mapped, 7, 16), 0, SIZE_MAX},
        {"8-bit with 257 map entries", with(with(mapped, 5, 1), 6, 1), 0, SIZE_MAX},
        {"colour map cut short", mapped, 0, 18 + 5},
        {"header cut short", good, 0, 17},
        {"pixels cut short", good, 0, good_size - 1},
        {"sides 16 to 1", uniform_tga(32, 2, 1, 2, 3), 0, SIZE_MAX},
        {"levels past 1 x 1", uniform_tga(8, 8, 1, 2, 3), 4, SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureImage record;
        // Fills the record with a byte pattern and compares it bytewise after the failed load, so
        // any field the loader wrote shows as a difference.
        std::memset(&record, 0xA5, sizeof record);
        const TextureImage before = record;
        const std::string path = write_tga(c.file, c.cut);
        EXPECT_EQ(load_tga_texture(path.c_str(), &record, 10, 0, c.levels), 0);
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
        std::remove(path.c_str());
    }
    TextureImage record;
    reset_texture_image(&record);
    // A path that cannot be opened also fails, and the reset record keeps its null data pointer.
    EXPECT_EQ(load_tga_texture("/nonexistent/ripla.tga", &record, 10, 0, 0), 0);
    EXPECT_EQ(record.data, nullptr);

    // The same files whole and well-formed are read.
    Loaded l = load(mapped, 10, 0, 0);
    EXPECT_TRUE(l.ok);
    free_texture_texels(&l.texture);
    l = load(good, 10, 0, 4);
    EXPECT_TRUE(l.ok);
    free_texture_texels(&l.texture);
}

TEST(TgaReader, ResetEmptiesTheRecord) {
    TextureImage t;
    std::memset(&t, 0x5A, sizeof t);
    reset_texture_image(&t);
    // The OR of the four codes is zero only when each of them is zero.
    EXPECT_EQ(t.small_lod | t.large_lod | t.aspect | t.format, 0);
    EXPECT_EQ(t.data, nullptr);
    EXPECT_EQ(t.mem_size, 0u);
    for (const TextureResidency& e : t.residency) {
        EXPECT_EQ(e.start_address, NOT_RESIDENT_ADDRESS);
        EXPECT_EQ(e.resident, 0);
        EXPECT_EQ(e.last_used, 0u);
        EXPECT_EQ(e.prev, nullptr);
        EXPECT_EQ(e.next, nullptr);
    }
}

}  // namespace
