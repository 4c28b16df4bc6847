// The console's bitmap font: 56 glyphs of 9 x 12 texels in a 128 x 64 texture
// of 8-bit alpha, 14 glyphs per row.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t FONT_GLYPH_COUNT = 56;
constexpr int32_t FONT_GLYPHS_PER_ROW = 14;
constexpr int32_t FONT_CELL_WIDTH = 9;    // texels
constexpr int32_t FONT_CELL_HEIGHT = 12;  // texels
constexpr int32_t FONT_TEXTURE_WIDTH = 128;
constexpr int32_t FONT_TEXTURE_HEIGHT = 64;
constexpr int32_t FONT_BITMAP_SIZE = FONT_TEXTURE_WIDTH * FONT_TEXTURE_HEIGHT;

// The characters of the font in glyph order; glyph k sits in glyph row
// k / 14, column k % 14.
extern const char FONT_CHARACTERS[FONT_GLYPH_COUNT + 1];

// 128 x 64 texels, row 0 first, each 0x00 (transparent) or 0xFF (opaque).
extern const std::array<uint8_t, FONT_BITMAP_SIZE> FONT_BITMAP;
