#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/font.h"
#include "console/saved_render_state.h"
#include "device/device_info.h"
#include "geom/screen_vertex.h"
#include "platform/rast/rast.h"
#include "texture/texture_cache.h"
#include "texture/texture_image.h"

Console console;
char format_buffer[FORMAT_BUFFER_SIZE];
GlyphOrigin glyph_origins[GLYPH_TABLE_SIZE];

// A glyph's size in texture coordinate units: 9 x 12 texels of 2 units each.
constexpr float GLYPH_S_UNITS = 18.0f;
constexpr float GLYPH_T_UNITS = 24.0f;

// The font texture's description per library generation: one 128 x 64 level
// of 8-bit alpha.
#if RIPLA_GEN == 2
constexpr int32_t FONT_LOD = 1;     // 8 - log2(128)
constexpr int32_t FONT_ASPECT = 2;  // 3 + log2(64) - log2(128)
#else
constexpr int32_t FONT_LOD = 7;     // log2(128)
constexpr int32_t FONT_ASPECT = 1;  // log2(128) - log2(64)
#endif

static void describe_font_texture() {
    font_texture.small_lod = FONT_LOD;
    font_texture.large_lod = FONT_LOD;
    font_texture.aspect = FONT_ASPECT;
    font_texture.format = RAST_TEXFMT_ALPHA_8;
    // The library only reads the texels; the record's pointer type is shared
    // with the 16-bit textures. Borrowed: releasing the record never frees them.
    font_texture.data = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(FONT_BITMAP.data()));
    font_texture.owns_data = 0;
}

static void build_glyph_origins() {
    for (int32_t c = 1; c < GLYPH_TABLE_SIZE; ++c) {
        const char* found = std::strchr(FONT_CHARACTERS, c);
        if (!found) continue;
        const int32_t k = (int32_t)(found - FONT_CHARACTERS);
        glyph_origins[c] = {(uint8_t)(GLYPH_S_UNITS * (k % FONT_GLYPHS_PER_ROW)),
                            (uint8_t)(GLYPH_T_UNITS * (k / FONT_GLYPHS_PER_ROW))};
    }
}

int console_open(float x0, float y0, float x1, float y1, float screen_width, float screen_height,
                 int32_t columns, int32_t rows, uint32_t colour) {
    console.enabled = 0;
    console.scale_x = screen_width;
    console.scale_y = screen_height;
    describe_font_texture();
    if (std::getenv("RIPLA_NO_FONT")) return 1;
    build_glyph_origins();

    delete[] console.grid;
    console.grid = nullptr;
    // A grid without cells has nowhere to put the cursor; the console stays off.
    if (columns <= 0 || rows <= 0) return 1;
    const size_t cells = (size_t)columns * (size_t)rows;
    console.grid = new (std::nothrow) char[cells];
    if (!console.grid) return 1;
    std::memset(console.grid, ' ', cells);
    console.cursor_row = 0;
    console.cursor_column = 0;
    console.rows = rows;
    console.columns = columns;
    console.colour = colour;
    console.origin_x = x0;
    console.origin_y = y0;
    console.enabled = 1;
    console.cell_width = (x1 - x0) / (float)columns;
    console.cell_height = (y1 - y0) / (float)rows;
    return 1;
}

void console_close() {
    delete[] console.grid;
    console.grid = nullptr;
    console.enabled = 0;
}

void console_set_colour(uint32_t colour) { console.colour = colour; }

void console_clear() {
    if (!console.grid) return;
    std::memset(console.grid, ' ', (size_t)console.columns * (size_t)console.rows);
    console.cursor_row = 0;
    console.cursor_column = 0;
}

void console_scroll() {
    const size_t row_bytes = (size_t)console.columns;
    std::memmove(console.grid, console.grid + row_bytes, row_bytes * (size_t)(console.rows - 1));
    std::memset(console.grid + row_bytes * (size_t)(console.rows - 1), ' ', row_bytes);
}

// Moves the cursor below the last row back onto it, scrolling the text up.
static void keep_cursor_on_screen() {
    if (console.cursor_row < console.rows) return;
    console.cursor_row = console.rows - 1;
    console_scroll();
}

static void put_character(char c) {
    if (c == '\n') {
        console.cursor_row += 1;
        c = '\r';
    }
    if (c == '\r') {
        console.cursor_column = 0;
        keep_cursor_on_screen();
        return;
    }
    // Lazy wrap: a full row moves the cursor on only when another character comes.
    if (console.cursor_column >= console.columns) {
        console.cursor_column = 0;
        console.cursor_row += 1;
        keep_cursor_on_screen();
    }
    console.grid[(size_t)console.cursor_row * (size_t)console.columns +
                 (size_t)console.cursor_column] = c;
    console.cursor_column += 1;
}

int32_t console_print(const char* format, ...) {
    if (!console.enabled) return 0;
    va_list arguments;
    va_start(arguments, format);
    const int formatted = std::vsnprintf(format_buffer, sizeof format_buffer, format, arguments);
    va_end(arguments);
    if (formatted < 0) return 0;
    // A longer message is cut to what the buffer holds.
    const int32_t length = formatted < FORMAT_BUFFER_SIZE ? formatted : FORMAT_BUFFER_SIZE - 1;
    for (int32_t i = 0; i < length; ++i) {
        char c = format_buffer[i];
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        format_buffer[i] = c;
        put_character(c);
    }
    return length;
}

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
    rastClipWindow((int32_t)(0.0f * console.scale_x), (int32_t)(0.0f * console.scale_y),
                   (int32_t)(1.0f * console.scale_x), (int32_t)(1.0f * console.scale_y));
}

void console_draw() {
    if (!console.enabled) return;
    if (!save_render_state()) return;
    set_text_state();
    TextureCache* cache = texture_cache(0);
    if (cache) select_texture(cache, &font_texture);

    for (int32_t i = 0; i < console.rows; ++i) {
        const float y = (float)i * console.cell_height + console.origin_y;
        float x = console.origin_x;
        const char* row = console.grid + (size_t)i * (size_t)console.columns;
        for (int32_t j = 0; j < console.columns; ++j) {
            draw_glyph(row[j], x, y, console.cell_width, console.cell_height);
            x += console.cell_width;
        }
    }
    restore_render_state();
}
