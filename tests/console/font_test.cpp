/*
 * Tests the built-in font: its bitmap texels, where the glyph cells lie and that each is distinct.
 * It also checks what opening the console builds from the font, namely the texture record and the
 * glyph origin of each character. glyph_cell cuts glyph k's 9 × 12 cell from the bitmap by its
 * place in the cell grid and renders it as text for comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "console/console.h"
#include "console/font_texture.h"
#include "console/font.h"
#include "texture/texture_image.h"

namespace {

// Glyph k's cell as text, '#' and '.', one row of 9 per line.
std::string glyph_cell(int k) {
    std::string cell;
    const int left = FONT_CELL_WIDTH * (k % FONT_GLYPHS_PER_ROW);
    const int top = FONT_CELL_HEIGHT * (k / FONT_GLYPHS_PER_ROW);
    for (int row = 0; row < FONT_CELL_HEIGHT; ++row) {
        for (int column = 0; column < FONT_CELL_WIDTH; ++column)
            cell += FONT_BITMAP[(size_t)((top + row) * FONT_TEXTURE_WIDTH + left + column)] ? '#'
                                                                                          : '.';
        cell += '\n';
    }
    return cell;
}

TEST(Font, TheAIsTheOneGivenAndTheCellsLieWhereTheTableLooksForThem) {
    EXPECT_EQ(glyph_cell(0),
              "...###...\n...###...\n..##.##..\n..##.##..\n..##.##..\n.#######.\n"
              ".##...##.\n##.....##\n.........\n.........\n.........\n.........\n");
    // Texel columns 126, 127 and rows 48 to 63 lie outside every cell.
    for (int y = 0; y < FONT_TEXTURE_HEIGHT; ++y)
        for (int x = 0; x < FONT_TEXTURE_WIDTH; ++x) {
            const uint8_t texel = FONT_BITMAP[(size_t)(y * FONT_TEXTURE_WIDTH + x)];
            // Every texel is either fully clear or fully set.
            ASSERT_TRUE(texel == 0x00 || texel == 0xFF) << x << "," << y;
            if (x >= 126 || y >= 48) {
                ASSERT_EQ(texel, 0) << x << "," << y;
            }
        }
}

TEST(Font, EveryCharacterButTheSpaceHasAGlyphOfItsOwn) {
    std::set<std::string> seen;
    for (int k = 0; k < FONT_GLYPH_COUNT; ++k) {
        const std::string cell = glyph_cell(k);
        const bool blank = cell.find('#') == std::string::npos;
        EXPECT_EQ(blank, FONT_CHARACTERS[k] == ' ') << FONT_CHARACTERS[k];
        // insert reports false for a cell already seen, so two characters sharing one glyph fail
        // here.
        EXPECT_TRUE(seen.insert(cell).second) << FONT_CHARACTERS[k] << " repeats a glyph";
    }
}

TEST(Font, OpeningTheConsoleDescribesTheFontAndBuildsTheGlyphTable) {
    unsetenv("RIPLA_NO_FONT");
    ASSERT_EQ(console_open(640, 480, 80, 40, 0xff00007f), 1);
#if RIPLA_GEN == 2
    EXPECT_EQ(font_texture.small_lod, 1);
    EXPECT_EQ(font_texture.large_lod, 1);
    EXPECT_EQ(font_texture.aspect, 2);
#else
    EXPECT_EQ(font_texture.small_lod, 7);
    EXPECT_EQ(font_texture.large_lod, 7);
    EXPECT_EQ(font_texture.aspect, 1);
#endif
    EXPECT_EQ(font_texture.format, 2);
    EXPECT_EQ((const void*)font_texture.data, (const void*)FONT_BITMAP.data());
    // Borrowed: releasing the record must not free the static bitmap (that
    // would end the process).
    TextureImage released = font_texture;
    // Freeing a copy of the record clears its data pointer and leaves the static bitmap in place.
    free_texture_texels(&released);
    EXPECT_EQ(released.data, nullptr);
    EXPECT_EQ(released.owns_data, 0);

    struct OriginCase {
        char c;
        uint8_t s, t;
    };
    const OriginCase cases[] = {
        {'A', 0, 0},    {'N', 234, 0}, {'O', 0, 24},   {'0', 216, 24},
        {'!', 216, 72}, {' ', 234, 72}, {'\'', 0, 0}, {'a', 0, 0},  // no glyph: the "A"
    };
    for (const OriginCase& c : cases) {
        // Each expected s and t is twice a cell corner in texels, for example 234 = 2 × 13 × 9 and
        // 24 = 2 × 12.
        EXPECT_EQ(glyph_origins[(unsigned char)c.c].s, c.s) << c.c;
        EXPECT_EQ(glyph_origins[(unsigned char)c.c].t, c.t) << c.c;
    }
    console_close();
}

}  // namespace
