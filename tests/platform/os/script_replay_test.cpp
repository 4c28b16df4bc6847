#include "headless_fixture.h"

namespace {

using headless_test::HeadlessOs;
using headless_test::seen;

struct Replay {
    const char* script;  // none: no RIPLA_SCRIPT at all
    std::vector<std::string> timeline;
};

// Events arrive between frames, "frames N" holds the rest back for N frames,
// and a headless run ends with the system close request once input runs out.
TEST_F(HeadlessOs, ReplaysScriptsBetweenFrames) {
    const Replay cases[] = {
        {nullptr, {"sc_close", "close"}},
        {"# nothing but a comment\n", {"sc_close", "close"}},
        {"frames 3", {"frame", "frame", "frame", "sc_close", "close"}},
        {"key A\nframes 2\nkeydown Shift\nkeyup Shift",
         {"keydown 0x41", "keyup 0x41", "frame", "frame", "keydown 0x10", "keyup 0x10",
          "sc_close", "close"}},
        {"frames 0\nkey Escape", {"keydown 0x1B", "keyup 0x1B", "sc_close", "close"}},
        {"move 10 20\npress left 11 21\nframes 1\nrelease left 12 22\npress right 1 2\n"
         "release right 3 4",
         {"mousemove 10,20 cursor 10,20", "ldown 11,21 cursor 11,21", "frame",
          "lup 12,22 cursor 12,22", "rdown 1,2 cursor 1,2", "rup 3,4 cursor 3,4", "sc_close",
          "close"}},
        {"drop /tmp/my models/cup.obj\nframes 1\ndrop b.bpt",
         {"drop /tmp/my models/cup.obj", "frame", "drop b.bpt", "sc_close", "close"}},
        // An explicit close ends the run; what follows never replays.
        {"frames 1\nclose\nframes 5\nkey A", {"frame", "sc_close", "close"}},
    };
    for (const Replay& c : cases) {
        seen.clear();
        ASSERT_EQ(start(c.script), 1) << (c.script ? c.script : "(no script)");
        open_window();
        EXPECT_EQ(run_loop(), 0) << (c.script ? c.script : "(no script)");
        EXPECT_EQ(seen, c.timeline) << (c.script ? c.script : "(no script)");
        os_stop();
    }
}

TEST_F(HeadlessOs, EventsWaitForAWindow) {
    ASSERT_EQ(start("key A"), 1);
    OsMessage message;
    EXPECT_EQ(os_peek_message(&message), 0);
    const uint16_t pixel = 0;
    os_present(&pixel, 1, 1, 1, 0);
    open_window();
    EXPECT_EQ(run_loop(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"keydown 0x41", "keyup 0x41", "sc_close", "close"}));
}

// The scripted cursor obeys confinement like a real one; the message keeps
// the script's own position.
TEST_F(HeadlessOs, ScriptedCursorStaysInsideTheConfinement) {
    ASSERT_EQ(start("move 700 -5"), 1);
    open_window();
    const OsRect screen = {0, 0, 640, 480};
    os_clip_cursor(&screen);
    run_loop();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], "mousemove 700,-5 cursor 639,0");
}

// Nothing has moved the virtual pointer yet: it starts at the centre of the
// screen it is first confined to, wherever that is; later confinements keep it.
TEST_F(HeadlessOs, UnmovedCursorStartsAtTheCentreOfItsFirstConfinement) {
    ASSERT_EQ(start(), 1);
    OsPoint p{};
    const OsRect small = {0, 0, 640, 480};
    os_clip_cursor(&small);
    os_get_cursor_pos(&p);
    EXPECT_EQ(p.x, 320);
    EXPECT_EQ(p.y, 240);
    os_set_cursor_pos(10, 20);
    const OsRect large = {0, 0, 1024, 768};
    os_clip_cursor(&large);
    os_get_cursor_pos(&p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
}

TEST_F(HeadlessOs, CursorIsVirtual) {
    ASSERT_EQ(start(), 1);
    OsPoint p{};
    EXPECT_EQ(os_set_cursor_pos(700, -5), 1);
    os_get_cursor_pos(&p);
    EXPECT_EQ(p.x, 700);
    EXPECT_EQ(p.y, -5);
    const OsRect screen = {0, 0, 640, 480};
    os_clip_cursor(&screen);  // pulls the cursor inside at once
    os_get_cursor_pos(&p);
    EXPECT_EQ(p.x, 639);
    EXPECT_EQ(p.y, 0);
    os_set_cursor_pos(320, 240);
    os_get_cursor_pos(&p);
    EXPECT_EQ(p.x, 320);
    EXPECT_EQ(p.y, 240);
    os_clip_cursor(nullptr);
    os_set_cursor_pos(-3, 2000);
    os_get_cursor_pos(&p);
    EXPECT_EQ(p.x, -3);
    EXPECT_EQ(p.y, 2000);
    EXPECT_EQ(os_show_cursor(0), -1);
    EXPECT_EQ(os_show_cursor(0), -2);
    EXPECT_EQ(os_show_cursor(1), -1);
}

}  // namespace
