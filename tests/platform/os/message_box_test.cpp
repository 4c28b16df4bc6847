/*
 * Checks os_message_box under the headless backend. Each call prints one line to stderr, made of
 * the caption, a bracketed kind taken from the icon flag, and the text. It returns an answer taken
 * from an "answer" line in the script given to start(). The box returns IDOK when there is no
 * script, when the box has only OK, or when the answer is not the next event. Each answer line
 * serves one box only. A box raised by a window procedure during run_loop takes an answer written
 * just before or just after the key that raised it.
 */
#include "headless_fixture.h"

namespace {

using headless_test::HeadlessOs;

// One row of the table: the replay script (nullptr runs without one), the box flags and text, the
// exact stderr line expected and the value the box must return.
struct BoxCase {
    const char* script;
    uint32_t flags;
    const char* text;
    const char* line;
    int answer;
};

TEST_F(HeadlessOs, MessageBoxPrintsOneLineAndTakesTheScriptsAnswer) {
    const BoxCase cases[] = {
        {nullptr, MB_OK | MB_ICONERROR, "couldn't open display (640x480)",
         "Ripla [error]: couldn't open display (640x480)\n", IDOK},
        {nullptr, MB_OK | MB_ICONINFORMATION, "text", "Ripla [information]: text\n", IDOK},
        {nullptr, MB_OKCANCEL | MB_ICONQUESTION, "text",
         "Ripla [question]: text\n", IDOK},
        {"answer cancel", MB_OKCANCEL | MB_ICONQUESTION, "text",
         "Ripla [question]: text\n", IDCANCEL},
        {"answer ok", MB_OKCANCEL | MB_ICONQUESTION, "text",
         "Ripla [question]: text\n", IDOK},
        // A box with only OK cannot be cancelled.
        {"answer cancel", MB_OK | MB_ICONERROR, "text", "Ripla [error]: text\n", IDOK},
        // The answer must be the next event; this one comes after a key.
        {"key A\nanswer cancel", MB_OKCANCEL | MB_ICONQUESTION, "text",
         "Ripla [question]: text\n", IDOK},
    };
    for (const BoxCase& c : cases) {
        // Each row gets its own headless run, started with its own script and stopped at the end
        // of the loop body.
        ASSERT_EQ(start(c.script), 1);
        ::testing::internal::CaptureStderr();
        const int answer = os_message_box(os_get_focus(), c.text, "Ripla", c.flags);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(answer, c.answer) << (c.script ? c.script : "(no script)");
        os_stop();
    }
}

TEST_F(HeadlessOs, EachAnswerIsUsedOnce) {
    ASSERT_EQ(start("answer cancel\nanswer ok\nanswer cancel"), 1);
    ::testing::internal::CaptureStderr();
    // Three answers serve four boxes in order; the fourth finds none left and returns IDOK, like a
    // box with no script.
    EXPECT_EQ(os_message_box(nullptr, "1", "Ripla", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(os_message_box(nullptr, "2", "Ripla", MB_OKCANCEL), IDOK);
    EXPECT_EQ(os_message_box(nullptr, "3", "Ripla", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(os_message_box(nullptr, "4", "Ripla", MB_OKCANCEL), IDOK);
    ::testing::internal::GetCapturedStderr();
}

// A box raised by a replayed key takes an answer written before or after
// that key: both read as "the next box is answered so".
TEST_F(HeadlessOs, BoxRaisedByAKeyTakesTheNearbyAnswer) {
    // The same script lines in both orders must give the same result.
    for (const char* script : {"key R\nanswer cancel", "answer cancel\nkey R"}) {
        ASSERT_EQ(start(script), 1);
        int answer = 0;
        // The hook raises the box from inside the dispatch of the replayed 'R' key, the way an
        // application's key handler would, so the answer is looked up while run_loop is still
        // replaying.
        headless_test::on_message = [&answer](OsWindow* window, uint32_t message, uintptr_t key) {
            if (message == WM_KEYDOWN && key == 'R') {
                answer = os_message_box(window, "reload?", "Ripla", MB_OKCANCEL | MB_ICONQUESTION);
            }
        };
        open_window();
        ::testing::internal::CaptureStderr();
        run_loop();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ripla [question]: reload?\n");
        EXPECT_EQ(answer, IDCANCEL) << script;
        os_stop();
    }
}

}  // namespace
