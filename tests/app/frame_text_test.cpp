/*
 * Tests the text drawn on the console grid over each frame: the statistics line, the capture-run
 * message, the timed status message and the help screen with its bracketed setting values. The
 * fixture keeps the headless screen size, resets the settings, statistics and status message, and
 * opens a console before each test. row_text reads one grid row back without its trailing blanks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/frame_loop.h"
#include "app/frame_text.h"
#include "app/status_message.h"
#include "console/console.h"
#include "tests/console/headless_display.h"

namespace {

// For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is erased
// and the result is empty.
std::string row_text(int r) {
    std::string row(console.grid + (size_t)r * (size_t)console.columns, (size_t)console.columns);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

class FrameText : public HeadlessDisplay {
protected:
    void SetUp() override {
        // set_start_up_values overwrites the screen size, so the size HeadlessDisplay set up is
        // saved here and put back afterwards.
        const float width = view_settings.screen_width, height = view_settings.screen_height;
        set_start_up_values();
        view_settings.screen_width = width;
        view_settings.screen_height = height;
        frame_stats = FrameStats{};
        status_message = StatusMessage{};
        unsetenv("RIPLA_NO_FONT");
        console_open(width, height, CONSOLE_COLUMNS, CONSOLE_ROWS, STATISTICS_COLOUR);
    }
    void TearDown() override { console_close(); }
};

struct StatisticsCase {
    float fps;
    int32_t triangles;
    int32_t vsync;
    const char* line;
};

TEST_F(FrameText, TheStatisticsLine) {
    // PPS is fps times triangles, so 59.5 times 1234 gives 73423. In the last case 1e6 times 5e6
    // is beyond int32_t and shows as 2147483647, its largest value. VSYNCH pads ON to the width of
    // OFF, and PPF and PPS are right-aligned in six places.
    const StatisticsCase cases[] = {
        {0.0f, 0, 1, "FPS: 0.00, PPF:      0, PPS:      0 [640 X 480 VSYNCH:  ON]"},
        {59.5f, 1234, 0, "FPS: 59.50, PPF:   1234, PPS:  73423 [640 X 480 VSYNCH: OFF]"},
        {1e6f, 5000000, 1,
         "FPS: 1000000.00, PPF: 5000000, PPS: 2147483647 [640 X 480 VSYNCH:  ON]"},
    };
    for (const StatisticsCase& c : cases) {
        SCOPED_TRACE(c.line);
        frame_stats.fps = c.fps;
        view_settings.vsync = c.vsync;
        console_clear();
        print_statistics(c.triangles);
        EXPECT_EQ(row_text(0), c.line);
        EXPECT_EQ(console.cursor_row, 1);
    }
}

// The message sits on row 2, leaving row 1 blank under the statistics. With 0 as the second
// argument it is not drawn, although the countdown is still 2.
TEST_F(FrameText, TheCaptureMessageFollowsTheStatisticsWhileARunGoes) {
    view_settings.capture_countdown = 2;
    draw_frame_text(10, 1);
    EXPECT_EQ(row_text(0), "FPS: 0.00, PPF:     10, PPS:      0 [640 X 480 VSYNCH:  ON]");
    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(row_text(2), "SCREEN CAPTURED...2 MORE TO GO...");
    EXPECT_EQ(console.colour, STATISTICS_COLOUR);

    draw_frame_text(10, 0);
    EXPECT_EQ(row_text(2), "");
}

// Under the statistics (and a capture message) while it is due; the clock wraps.
TEST_F(FrameText, AStatusMessageShowsForAFewSeconds) {
    // The status text is shown upper-cased, two rows under the capture message.
    show_status_message("save failed: %s", "no space left on device");
    view_settings.capture_countdown = 1;
    draw_frame_text(10, 1);
    EXPECT_EQ(row_text(2), "SCREEN CAPTURED...1 MORE TO GO...");
    EXPECT_EQ(row_text(4), "SAVE FAILED: NO SPACE LEFT ON DEVICE");

    // Exactly STATUS_MESSAGE_MS after it was shown, the message is no longer drawn, and nothing
    // moves up into row 2.
    status_message.shown_at_ms = os_time_ms() - STATUS_MESSAGE_MS;
    draw_frame_text(10, 0);
    EXPECT_EQ(row_text(2), "");

    // The message was shown at 0xfffff800 and is asked about at 0x100. Across the wrap the
    // unsigned difference is 0x900 ms, so it is still due. At exactly STATUS_MESSAGE_MS later it
    // is not.
    status_message.shown_at_ms = 0xfffff800u;
    EXPECT_NE(due_status_message(0x100u), nullptr);
    EXPECT_EQ(due_status_message(0xfffff800u + STATUS_MESSAGE_MS), nullptr);
}

// The help text starts on row 3 after three blank rows, with the start-up settings in brackets.
// The cursor ends on row 25, one past the last line.
TEST_F(FrameText, TheHelpScreenAtStartUpValues) {
    view_settings.show_help = 1;
    draw_frame_text(0, 0);
    const std::vector<std::string> expected = {
        "",
        "",
        "",
        "MOUSE MOVEMENT: ROTATE CAMERA",
        "ARROW KEYS: MOVE CAMERA",
        "ESCAPE: QUIT PROGRAM",
        "+/-: INCREASE/DECREASE STATIC PATCH SUBDIVS [6]",
        "C: TOGGLE NORMALS' SOURCE [CONTROL NORMALS]",
        "D: TOGGLE CONTROL POINTS",
        "CTRL+LEFT DRAG: MOVE THE PICKED POINT",
        "E: TOGGLE ENVIRONMENT MAPPING",
        "G: GAP FILL MODE [FILL]",
        "H: TOGGLE FOG [ON]",
        "I: TOGGLE FORWARD DIFFERENCING [OFF]",
        "K: TOGGLE TWO-SIDED DRAWING [OFF]",
        "M: TOGGLE RESOLUTION",
        "N: TOGGLE DRAWING OF NORMALS",
        "P: PAUSE/UNPAUSE WAVES",
        "R: BACK TO THE START VIEW",
        "T: TOGGLE SURFACE TYPE [BEZIER]",
        "U: UNDO POINT MOVE",
        "V: TOGGLE VSYNCH",
        "W: TOGGLE WIREFRAME",
        "X: TOGGLE DYNAMIC LOD [ON]",
        "Y: TOGGLE SPECULAR LIGHTING [OFF]",
        "",
    };
    for (size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(row_text((int)r), expected[r]) << r;
    EXPECT_EQ(console.cursor_row, 25);
    EXPECT_EQ(console.colour, HELP_COLOUR);
}

struct HelpCase {
    void (*change)();
    int row;
    const char* line;
};

// Each case runs SetUp again, so only its own change differs from the start-up values.
TEST_F(FrameText, TheHelpScreenShowsTheSettings) {
    const HelpCase cases[] = {
        {[] { view_settings.subdivision_level = 20; }, 6,
         "+/-: INCREASE/DECREASE STATIC PATCH SUBDIVS [20]"},
        {[] { view_settings.use_control_normals = 0; }, 7,
         "C: TOGGLE NORMALS' SOURCE [POLY NORMALS]"},
        {[] { view_settings.gap_fill_mode = 0; }, 11, "G: GAP FILL MODE [NO FILL]"},
        {[] { view_settings.gap_fill_mode = 2; }, 11, "G: GAP FILL MODE [FILL GREEN]"},
        {[] { view_settings.fog = 0; }, 12, "H: TOGGLE FOG [OFF]"},
        {[] { view_settings.forward_differencing = 1; }, 13,
         "I: TOGGLE FORWARD DIFFERENCING [ON]"},
        {[] { view_settings.two_sided = 1; }, 14, "K: TOGGLE TWO-SIDED DRAWING [ON]"},
        {[] { view_settings.bspline = 1; }, 19, "T: TOGGLE SURFACE TYPE [B-SPLINE]"},
        {[] { view_settings.dynamic_lod = 0; }, 23, "X: TOGGLE DYNAMIC LOD [OFF]"},
        {[] { view_settings.specular = 1; }, 24, "Y: TOGGLE SPECULAR LIGHTING [ON]"},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        c.change();
        console_clear();
        print_help();
        EXPECT_EQ(row_text(c.row), c.line);
    }
}

}  // namespace
