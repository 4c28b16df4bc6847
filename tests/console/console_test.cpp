/*
 * Tests the text console: printing into its character grid, cursor movement, lazy wrapping,
 * scrolling, upper-casing and cutting overlong messages. It also covers the RIPLA_NO_FONT switch
 * and drawing the grid as glyphs on a headless display. Text tests read the grid and cursor
 * straight from the console global. Drawing tests read the frame back as RGB565 pixels and compare
 * cells with the font bitmap. Each test opens the console with RIPLA_NO_FONT unset, since any
 * value of it keeps the console off.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_draw.h"
#include "console/font.h"
#include "tests/console/headless_display.h"

namespace {

// Row r of the grid with its trailing blanks cut.
std::string row_text(int r) {
    std::string row(console.grid + (size_t)r * (size_t)console.columns, (size_t)console.columns);
    // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

void open_console(int columns, int rows) {
    unsetenv("RIPLA_NO_FONT");
    ASSERT_EQ(console_open(640, 480, columns, rows, 0xff00007f), 1);
    ASSERT_EQ(console.enabled, 1);
}

struct CursorCase {
    const char* name;
    std::string text;
    int row, column;       // cursor afterwards
    const char* row0;      // expected rows 0 and 1
    const char* row1;
};

TEST(ConsoleText, TheCursorWrapsLazilyAndReturns) {
    const std::string eighty(80, 'x');
    const std::string eighty_up(80, 'X');
    // A full row does not move the cursor down. After 80 characters the column is 80 on row 0, and
    // only the next character or a line feed goes to row 1.
    const CursorCase cases[] = {
        {"80 characters fill the row", eighty, 0, 80, eighty_up.c_str(), ""},
        {"the 81st goes to row 1", eighty + "y", 1, 1, eighty_up.c_str(), "Y"},
        {"80 and a line feed end on row 1", eighty + "\n", 1, 0, eighty_up.c_str(), ""},
        {"carriage return alone stays on the row", "abc\rZ", 0, 1, "ZBC", ""},
        {"line feeds", "a\n\nb", 2, 1, "A", ""},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        open_console(80, 40);
        EXPECT_EQ(console_print("%s", c.text.c_str()), (int32_t)c.text.size());
        EXPECT_EQ(console.cursor_row, c.row);
        EXPECT_EQ(console.cursor_column, c.column);
        EXPECT_EQ(row_text(0), c.row0);
        EXPECT_EQ(row_text(1), c.row1);
    }
    console_close();
}

TEST(ConsoleText, TheLastRowScrollsOnALineFeedAndOnAWrap) {
    open_console(4, 3);
    // In 4 columns by 3 rows this fills every row and leaves the cursor at row 2, column 3.
    console_print("one\ntwo\nsix");
    EXPECT_EQ(console.cursor_row, 2);
    console_print("\n");
    EXPECT_EQ(row_text(0), "TWO");
    EXPECT_EQ(row_text(1), "SIX");
    EXPECT_EQ(row_text(2), "");
    EXPECT_EQ(console.cursor_row, 2);
    EXPECT_EQ(console.cursor_column, 0);

    console_print("abcde");  // the fifth character wraps off the last row
    // ABCD fills row 2, then E needs a new row, so the grid scrolls up once more.
    EXPECT_EQ(row_text(0), "SIX");
    EXPECT_EQ(row_text(1), "ABCD");
    EXPECT_EQ(row_text(2), "E");
    EXPECT_EQ(console.cursor_row, 2);
    EXPECT_EQ(console.cursor_column, 1);

    console_clear();
    for (int r = 0; r < 3; ++r) EXPECT_EQ(row_text(r), "");
    EXPECT_EQ(console.cursor_row, 0);
    EXPECT_EQ(console.cursor_column, 0);
    console_close();
}

TEST(ConsoleText, LettersAreUpperCasedAndALongMessageIsCut) {
    open_console(80, 40);
    EXPECT_EQ(console_print("C: toggle normals' source [%s]", "poly normals"), 40);
    EXPECT_EQ(row_text(0), "C: TOGGLE NORMALS' SOURCE [POLY NORMALS]");

    open_console(80, 40);
    const std::string long_text(2000, 'q');
    EXPECT_EQ(console_print("%s", long_text.c_str()), FORMAT_BUFFER_SIZE - 1);
    // The text is cut to 1023 characters, which in 80 columns end at row 12, column 63. The row
    // after stays empty.
    EXPECT_EQ(console.cursor_row, 1023 / 80);
    EXPECT_EQ(console.cursor_column, 1023 % 80);
    EXPECT_EQ(row_text(1023 / 80 + 1), "");
    console_close();
}

TEST(ConsoleText, RiplaNoFontTurnsTheConsoleOffWhateverItsValue) {
    for (const char* value : {"0", "", "1"}) {
        SCOPED_TRACE(value);
        setenv("RIPLA_NO_FONT", value, 1);
        EXPECT_EQ(console_open(640, 480, 80, 40, 0xff00007f), 1);
        EXPECT_EQ(console.enabled, 0);
        // Printing returns 0 characters while the console is off.
        EXPECT_EQ(console_print("fps"), 0);
    }
    unsetenv("RIPLA_NO_FONT");
    EXPECT_EQ(console_print("fps"), 0);  // still off until opened again
}

// The frame as RGB565 pixels, top row first.
std::vector<uint16_t> read_frame() {
    std::vector<uint16_t> pixels(640 * 480);
    // The stride is 640 × 2 bytes: one row of 16-bit pixels.
    EXPECT_TRUE(rastReadRegion(1, 0, 0, 640, 480, 640 * 2, pixels.data()));
    return pixels;
}

// The 8 x 12 pixels of cell (0, column) at 640 x 480.
std::vector<uint16_t> cell_pixels(const std::vector<uint16_t>& frame, int column) {
    std::vector<uint16_t> cell;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) cell.push_back(frame[(size_t)(y * 640 + column * 8 + x)]);
    return cell;
}

using ConsoleDrawing = HeadlessDisplay;

// Sets state that the surfaces use and the text must not disturb: unit 1's
// own coordinates, replacing blend, culling, bilinear filtering.
void set_surface_like_state() {
#if RIPLA_GEN == 2
    rastHints(RAST_HINT_STWHINT, RAST_HINT_UNIT1_OWN_ST);
#else
    rastVertexLayout(RAST_PARAM_ST1, 40, 1);
#endif
    rastAlphaBlendFunction(4, 0, 0, 0);
    rastConstantColorValue(0x12345678);
}

std::vector<uint8_t> library_state() {
#if RIPLA_GEN == 2
    RastState state;
    rastGetState(&state);
    std::vector<uint8_t> bytes(sizeof state);
    std::memcpy(bytes.data(), &state, sizeof state);
#else
    int32_t size = 0;
    EXPECT_EQ(rastGet(RAST_QUERY_STATE_SIZE, 4, &size), 4);
    std::vector<uint8_t> bytes((size_t)size);
    rastGetState(bytes.data());
#endif
    return bytes;
}

TEST_F(ConsoleDrawing, GlyphsAreDrawnInTheColourAndTheStateIsLeftAsItWas) {
    open_console(80, 40);
    set_surface_like_state();
    // The whole library state is compared as bytes before and after drawing, so console_draw must
    // restore every setting it changes.
    const std::vector<uint8_t> before = library_state();
    rastBufferClear(0, 0, 0xffff);
    // This prints five cells: A, the byte 0xC9, the apostrophe, char -3 and B.
    console_print("A\xC9'%cB", (char)-3);
    console_draw();
    EXPECT_EQ(library_state(), before);

    const std::vector<uint16_t> frame = read_frame();
    // 0xff00007f: red 0x7f, as RGB565 red 15.
    const uint16_t text = 15 << 11;
    const std::vector<uint16_t> a = cell_pixels(frame, 0);
    // Point sampling of 9 texels over 8 pixels drops texel column 4.
    const int texel_of_pixel[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool opaque = FONT_BITMAP[(size_t)(y * FONT_TEXTURE_WIDTH + texel_of_pixel[x])];
            EXPECT_EQ(a[(size_t)(y * 8 + x)], opaque ? text : 0) << x << "," << y;
        }
    // A code above 127, the apostrophe and a negative char show the "A".
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(cell_pixels(frame, column), a) << column;
    // Column 4 holds B, so its cell must differ from the A's.
    EXPECT_NE(cell_pixels(frame, 4), a);
    // Nothing outside the five cells.
    for (int y = 0; y < 480; ++y)
        for (int x = (y < 12 ? 40 : 0); x < 640; ++x)
            ASSERT_EQ(frame[(size_t)(y * 640 + x)], 0) << x << "," << y;
    console_close();
}

TEST_F(ConsoleDrawing, AConsoleThatIsOffDrawsNothing) {
    open_console(80, 40);
    console_print("TEXT");
    // Reopening with RIPLA_NO_FONT set turns the console off after TEXT was printed, so drawing
    // must follow the switch, not what was printed.
    setenv("RIPLA_NO_FONT", "0", 1);
    console_open(640, 480, 80, 40, 0xff00007f);
    unsetenv("RIPLA_NO_FONT");
    rastBufferClear(0, 0, 0xffff);
    console_draw();
    for (uint16_t pixel : read_frame()) ASSERT_EQ(pixel, 0);
    console_close();
}

}  // namespace
