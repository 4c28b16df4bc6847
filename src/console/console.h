// The text console: a grid of characters drawn over the frame with the
// built-in font. Written only by the frame loop, start-up, shut-down and the
// resolution toggle, all on the one thread.
#pragma once

#include <cstdint>

struct Console {
    int32_t enabled;        // 1 once opened; 0 before, after closing and with RIPLA_NO_FONT
    int32_t rows;
    int32_t columns;
    char* grid;             // rows x columns, row-major; a space is an empty cell
    int32_t cursor_row;     // where the next character goes
    int32_t cursor_column;
    uint32_t colour;        // glyph colour, 0xAABBGGRR
    float origin_x;         // top-left of the text area, fractions of the screen
    float origin_y;
    float cell_width;       // one cell, fractions of the screen
    float cell_height;
    float scale_x;          // pixels per unit fraction: the screen size given at opening
    float scale_y;
};

extern Console console;

// Size of format_buffer, terminator included; longer messages are cut.
constexpr int32_t FORMAT_BUFFER_SIZE = 1024;
extern char format_buffer[FORMAT_BUFFER_SIZE];

// Texture position of a glyph in font coordinate units (a texel is 2 units).
struct GlyphOrigin {
    uint8_t s;
    uint8_t t;
};

constexpr int32_t GLYPH_TABLE_SIZE = 128;
// Indexed by character code; codes without a glyph keep (0, 0), the "A".
extern GlyphOrigin glyph_origins[GLYPH_TABLE_SIZE];

// Opens the console over the rectangle (x0, y0)..(x1, y1), fractions of a
// screen of screen_width x screen_height pixels. Always returns 1; the
// console stays off when RIPLA_NO_FONT is set or the grid can't be allocated.
int console_open(float x0, float y0, float x1, float y1, float screen_width, float screen_height,
                 int32_t columns, int32_t rows, uint32_t colour);
// Frees the grid; the console is off until opened again.
void console_close();
void console_set_colour(uint32_t colour);
// printf-style; upper-cases and writes at the cursor. Returns the characters
// formatted (after cutting to the buffer), 0 when the console is off.
int32_t console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Every cell a space, cursor at row 0, column 0.
void console_clear();
// Moves every row up by one and blanks the last.
void console_scroll();
// Draws every non-space cell; the library state afterwards is the state before.
void console_draw();
// One character cell at (x, y) of size w x h, fractions of the screen.
void draw_glyph(char character, float x, float y, float w, float h);
