/*
 * Keeps a character grid and cursor in the global console and writes formatted text into it.
 * console_open sets the pixel scale, describes the font texture, fills the glyph table, then
 * (re)allocates the grid. console_print formats into format_buffer, upper-cases the text and feeds
 * each character to put_character, which handles newlines, wrapping and scrolling. Printing does
 * nothing until an open has built a grid; console_close turns it off again.
 */
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/font_texture.h"

Console console;
char format_buffer[FORMAT_BUFFER_SIZE];

int console_open(float screen_width, float screen_height, int32_t columns, int32_t rows,
                 uint32_t colour) {
    console.enabled = 0;
    console.scale_x = screen_width;
    console.scale_y = screen_height;
    describe_font_texture();
    // With RIPLA_NO_FONT set, the open stops before the glyph table or grid is touched, so enabled
    // stays 0 and console_print returns 0.
    if (std::getenv("RIPLA_NO_FONT")) return 1;
    build_glyph_origins();

    // A second open, such as after a resolution toggle, replaces the first open's grid.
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
    console.enabled = 1;
    // With 80 columns, for example, a cell is 0.0125 of the screen wide; console_draw multiplies
    // this by scale_x to get pixels.
    console.cell_width = 1.0f / (float)columns;
    console.cell_height = 1.0f / (float)rows;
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
    // memmove is needed because the regions overlap. With 25 rows of 80, bytes 80..1999 move to
    // 0..1919, and the last row, at byte 1920, is blanked.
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
    // A newline moves down a row and then does a carriage return's work, so both leave the cursor
    // at column 0 and on screen.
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
    // Here the row is below rows, because keep_cursor_on_screen pulled it back, and the column is
    // below columns.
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
        // Only a..z are mapped. The upper-cased text is written back, so format_buffer afterwards
        // holds what was shown.
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        format_buffer[i] = c;
        put_character(c);
    }
    return length;
}
