#include "console/font_texture.h"

#include <cstring>

#include "console/font.h"
#include "platform/rast/rast.h"
#include "texture/texture_image.h"

GlyphOrigin glyph_origins[GLYPH_TABLE_SIZE];

// The font texture's description per library generation: one 128 x 64 level
// of 8-bit alpha.
#if RIPLA_GEN == 2
constexpr int32_t FONT_LOD = 1;     // 8 - log2(128)
constexpr int32_t FONT_ASPECT = 2;  // 3 + log2(64) - log2(128)
#else
constexpr int32_t FONT_LOD = 7;     // log2(128)
constexpr int32_t FONT_ASPECT = 1;  // log2(128) - log2(64)
#endif

void describe_font_texture() {
    font_texture.small_lod = FONT_LOD;
    font_texture.large_lod = FONT_LOD;
    font_texture.aspect = FONT_ASPECT;
    font_texture.format = RAST_TEXFMT_ALPHA_8;
    // The library only reads the texels; the record's pointer type is shared
    // with the 16-bit textures. Borrowed: releasing the record never frees them.
    font_texture.data = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(FONT_BITMAP.data()));
    font_texture.owns_data = 0;
}

void build_glyph_origins() {
    for (int32_t c = 1; c < GLYPH_TABLE_SIZE; ++c) {
        const char* found = std::strchr(FONT_CHARACTERS, c);
        if (!found) continue;
        const int32_t k = (int32_t)(found - FONT_CHARACTERS);
        glyph_origins[c] = {(uint8_t)(GLYPH_S_UNITS * (k % FONT_GLYPHS_PER_ROW)),
                            (uint8_t)(GLYPH_T_UNITS * (k / FONT_GLYPHS_PER_ROW))};
    }
}
