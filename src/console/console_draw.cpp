#include "console/console_draw.h"

#include <cstddef>

#include "console/console.h"
#include "console/font_texture.h"
#include "console/saved_render_state.h"
#include "device/device_info.h"
#include "geom/screen_vertex.h"
#include "platform/rast/rast.h"
#include "texture/texture_cache.h"
#include "texture/texture_image.h"

void draw_glyph(char character, float x, float y, float w, float h) {
    if (character == ' ') return;
    const float x0 = x * console.scale_x;
    const float y0 = y * console.scale_y;
    const float x1 = (x + w) * console.scale_x;
    const float y1 = (y + h) * console.scale_y;
    rastConstantColorValue(console.colour);

    // Codes beyond the table (above 127, or negative as a char) have no glyph
    // and show the "A" like every other unknown character.
    const unsigned char code = (unsigned char)character;
    const GlyphOrigin origin = code < GLYPH_TABLE_SIZE ? glyph_origins[code] : glyph_origins['A'];
    const float s_left = origin.s;
    const float t_top = origin.t;
    const float s_right = s_left + GLYPH_S_UNITS;
    const float t_bottom = t_top + GLYPH_T_UNITS;

    ScreenVertex v1{}, v2{}, v3{}, v4{};
    v1.x = x0, v1.y = y0, v1.oow = 1.0f, v1.s0 = s_left, v1.t0 = t_top;
    v2.x = x1, v2.y = y1, v2.oow = 1.0f, v2.s0 = s_right, v2.t0 = t_bottom;
    v3.x = x0, v3.y = y1, v3.oow = 1.0f, v3.s0 = s_left, v3.t0 = t_bottom;
    v4.x = x1, v4.y = y0, v4.oow = 1.0f, v4.s0 = s_right, v4.t0 = t_top;
    rastDrawTriangle(&v1, &v2, &v3);
    rastDrawTriangle(&v1, &v4, &v2);
}

// The text's state: glyph alpha blended over the frame in the constant
// colour, point-sampled, drawn whatever the depth, over the whole screen.
static void set_text_state() {
    rastColorCombine(3, 1, 1, 1, 0);         // texture colour scaled by the constant colour
    rastAlphaCombine(3, 8, 1, 1, 0);         // texture alpha times one
    rastTexCombine(0, 1, 0, 1, 0, 0, 0);     // unit 0 passes its own texel
    rastAlphaBlendFunction(1, 5, 4, 0);      // source alpha, one minus source alpha
    rastAlphaTestFunction(7);                // always
    rastTexFilterMode(0, 0, 0);              // point sampling
    rastTexMipMapMode(0, 0, 0);              // no mip-mapping
    rastDepthBufferFunction(7);              // always
    rastAlphaTestReferenceValue(1);
    rastOrigin(0);                           // upper left
    rastCullMode(0);                         // none
    rastClipWindow(0, 0, (int32_t)console.scale_x, (int32_t)console.scale_y);
}

void console_draw() {
    if (!console.enabled) return;
    if (!save_render_state()) return;
    set_text_state();
    TextureCache* cache = texture_cache(0);
    if (cache) select_texture(cache, &font_texture);

    for (int32_t i = 0; i < console.rows; ++i) {
        const float y = (float)i * console.cell_height;
        float x = 0.0f;
        const char* row = console.grid + (size_t)i * (size_t)console.columns;
        for (int32_t j = 0; j < console.columns; ++j) {
            draw_glyph(row[j], x, y, console.cell_width, console.cell_height);
            x += console.cell_width;
        }
    }
    restore_render_state();
}
