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
    float cell_width;       // one cell, fractions of the screen (the grid covers it all)
    float cell_height;
    float scale_x;          // pixels per unit fraction: the screen size given at opening
    float scale_y;
};

extern Console console;

// Size of format_buffer, terminator included; longer messages are cut.
constexpr int32_t FORMAT_BUFFER_SIZE = 1024;
extern char format_buffer[FORMAT_BUFFER_SIZE];

// Opens the console with columns x rows cells over the whole of a screen of
// screen_width x screen_height pixels. Always returns 1; the console stays
// off when RIPLA_NO_FONT is set or the grid can't be allocated.
int console_open(float screen_width, float screen_height, int32_t columns, int32_t rows,
                 uint32_t colour);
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
