/*
 * Checks the input script parser by feeding text to parse_input_script and comparing what comes
 * back. On success, the events are rendered as short strings by describe and compared in order. On
 * failure, the reported line number and a piece of the error text are checked. The good lines
 * cover the listed verbs, key names and hex codes, mixed-case words, extra whitespace, comments
 * and blank lines.
 */
#include <gtest/gtest.h>

#include "platform/os/input_script.h"
#include "platform/os/os.h"

namespace {

using K = ScriptEventKind;

// The fields that matter for each kind, in one comparable string.
std::string describe(const ScriptEvent& e) {
    // Computed for every kind but used only by PRESS and RELEASE; any button other than LEFT
    // prints as "right".
    const char* button = e.button == MouseButton::LEFT ? "left" : "right";
    // snprintf truncates anything longer than the buffer, so a very long drop path would be cut
    // short in the compared string.
    char text[96];
    switch (e.kind) {
    case K::FRAMES: std::snprintf(text, sizeof text, "frames %d", e.frames); break;
    case K::KEY_DOWN: std::snprintf(text, sizeof text, "down 0x%02X", e.key); break;
    case K::KEY_UP: std::snprintf(text, sizeof text, "up 0x%02X", e.key); break;
    case K::MOVE: std::snprintf(text, sizeof text, "move %d %d", e.x, e.y); break;
    case K::PRESS: std::snprintf(text, sizeof text, "press %s %d %d", button, e.x, e.y); break;
    case K::RELEASE: std::snprintf(text, sizeof text, "release %s %d %d", button, e.x, e.y); break;
    case K::ANSWER: std::snprintf(text, sizeof text, "answer %d", e.answer); break;
    case K::CLOSE: std::snprintf(text, sizeof text, "close"); break;
    case K::DROP: std::snprintf(text, sizeof text, "drop [%s]", e.path.c_str()); break;
    }
    // The std::string copies the buffer before it goes out of scope.
    return text;
}

// One source line and the events it should yield, in order; a "key" line yields a down event
// followed by an up event for the same code.
struct GoodLine {
    const char* line;
    std::vector<std::string> events;
};

TEST(InputScript, ParsesEveryVerb) {
    const GoodLine cases[] = {
        {"frames 0", {"frames 0"}},
        {"frames 2147483647", {"frames 2147483647"}},
        {"keydown Escape", {"down 0x1B"}},
        {"keyup Enter", {"up 0x0D"}},
        {"key Shift", {"down 0x10", "up 0x10"}},
        {"key Ctrl", {"down 0x11", "up 0x11"}},
        {"key Left", {"down 0x25", "up 0x25"}},
        {"key Up", {"down 0x26", "up 0x26"}},
        {"key Right", {"down 0x27", "up 0x27"}},
        {"key Down", {"down 0x28", "up 0x28"}},
        {"key Home", {"down 0x24", "up 0x24"}},
        {"key End", {"down 0x23", "up 0x23"}},
        {"key F1", {"down 0x70", "up 0x70"}},
        {"key Plus", {"down 0xBB", "up 0xBB"}},
        {"key Minus", {"down 0xBD", "up 0xBD"}},
        {"key A", {"down 0x41", "up 0x41"}},
        {"key z", {"down 0x5A", "up 0x5A"}},
        {"keydown 0x6b", {"down 0x6B"}},
        {"keydown 0X9", {"down 0x09"}},
        {"KEYDOWN eScApE", {"down 0x1B"}},
        {"move 320 240", {"move 320 240"}},
        {"move -32768 32767", {"move -32768 32767"}},
        {"press left 1 2", {"press left 1 2"}},
        {"press RIGHT 3 4", {"press right 3 4"}},
        {"release left 5 6", {"release left 5 6"}},
        {"release right 7 8", {"release right 7 8"}},
        {"answer ok", {"answer 1"}},
        {"answer Cancel", {"answer 2"}},
        {"close", {"close"}},
        {"drop /tmp/a.bpt", {"drop [/tmp/a.bpt]"}},
        {"DROP \t my models/Cup #2.obj \t\r", {"drop [my models/Cup #2.obj]"}},
        {"\t frames   3 \r", {"frames 3"}},
        {"# a comment", {}},
        {"   # indented comment", {}},
        {"", {}},
        {" \t ", {}},
    };
    // Each line gets a fresh ScriptParse, so no events carry over between cases; ASSERT ends the
    // test at the first line that fails to parse and prints its error.
    for (const GoodLine& c : cases) {
        ScriptParse parse;
        ASSERT_EQ(parse_input_script(&parse, c.line), 1) << c.line << ": " << parse.error;
        std::vector<std::string> got;
        for (const ScriptEvent& e : parse.events) got.push_back(describe(e));
        EXPECT_EQ(got, c.events) << c.line;
    }
}

TEST(InputScript, EventsKeepTheirLineNumbers) {
    ScriptParse parse;
    ASSERT_EQ(parse_input_script(&parse, "# header\n\nkey A\r\nframes 5\nclose"), 1);
    ASSERT_EQ(parse.events.size(), 4u);
    EXPECT_EQ(parse.events[0].line, 3);
    EXPECT_EQ(parse.events[1].line, 3);
    EXPECT_EQ(parse.events[2].line, 4);
    EXPECT_EQ(parse.events[3].line, 5);
}

// error_part only has to appear somewhere in the message, not match it whole.
struct BadScript {
    const char* text;
    int32_t line;
    const char* error_part;
};

TEST(InputScript, ReportsTheFirstBadLine) {
    const BadScript cases[] = {
        {"jump 3", 1, "unknown command 'jump'"},
        {"key A\n\n# ok so far\nframes", 4, "expected \"frames N\""},
        {"frames 1 2", 1, "expected \"frames N\", got 2"},
        {"frames -1", 1, "negative frame count -1"},
        {"frames 2147483648", 1, "not a frame count"},
        {"frames 1.5", 1, "not a frame count"},
        {"frames +3", 1, "not a frame count"},
        {"key", 1, "expected \"key KEY\""},
        {"key Escape Enter", 1, "got 2"},
        {"key Esc", 1, "unknown key 'Esc'"},
        {"keydown AB", 1, "unknown key"},
        {"keyup 0x100", 1, "unknown key"},
        {"keyup 0x00", 1, "unknown key"},
        {"keyup 0xg1", 1, "unknown key"},
        {"keyup 0x", 1, "unknown key"},
        {"move 1", 1, "expected \"move X Y\""},
        {"move 1 y", 1, "'y' is not a coordinate"},
        {"move 32768 0", 1, "not a coordinate"},
        {"move 0 -32769", 1, "not a coordinate"},
        {"press middle 1 2", 1, "'middle' is not a mouse button"},
        {"press left 1", 1, "expected \"press left|right X Y\""},
        {"release right 1 2 3", 1, "got 4"},
        {"answer yes", 1, "'yes' is not an answer"},
        {"answer", 1, "expected \"answer ok|cancel\""},
        {"close now", 1, "expected \"close\""},
        {"drop", 1, "expected \"drop PATH\""},
        {"key A\nkey B\r\nkey ?\nbogus", 3, "unknown key '?'"},
        {"frames 2 # comment after an event", 1, "got 6"},
    };
    for (const BadScript& c : cases) {
        ScriptParse parse;
        // A failed parse leaves no events, even when earlier lines were valid.
        EXPECT_EQ(parse_input_script(&parse, c.text), 0) << c.text;
        EXPECT_EQ(parse.error_line, c.line) << c.text;
        EXPECT_NE(parse.error.find(c.error_part), std::string::npos)
            << c.text << " gave: " << parse.error;
        EXPECT_TRUE(parse.events.empty()) << c.text;
    }
}

}  // namespace
