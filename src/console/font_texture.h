// The font as a texture: its description for the library and where each
// glyph sits in it.
#pragma once

#include <cstdint>

// A glyph's size in texture coordinate units: 9 x 12 texels of 2 units each.
constexpr float GLYPH_S_UNITS = 18.0f;
constexpr float GLYPH_T_UNITS = 24.0f;

// Texture position of a glyph in font coordinate units (a texel is 2 units).
struct GlyphOrigin {
    uint8_t s;
    uint8_t t;
};

constexpr int32_t GLYPH_TABLE_SIZE = 128;
// Indexed by character code; codes without a glyph keep (0, 0), the "A".
// Written by build_glyph_origins only.
extern GlyphOrigin glyph_origins[GLYPH_TABLE_SIZE];

// Fills font_texture with the bitmap's description for this generation: one
// 128 x 64 level of 8-bit alpha.
void describe_font_texture();
// Fills glyph_origins from the font's character order.
void build_glyph_origins();
