/*
 * Tests the headless message queue. It covers class registration, window creation, the messages
 * that creating and showing a window produce, and the order in which posted messages and a quit
 * request come out. It also covers how a system close request ends in a destroyed window and a
 * quit message. drain() empties the queue through os_peek_message, records each message as a short
 * text from headless_test::describe and dispatches it; a quit is recorded with its exit code and
 * never dispatched. Each test starts with LONG_WAIT so that the script never ends the run while
 * the queue is being looked at.
 */
#include "headless_fixture.h"

namespace {

using headless_test::HeadlessOs;
using headless_test::seen;

// Keeps the headless run from closing on its own while a test looks at the queue.
constexpr const char* LONG_WAIT = "frames 1000000";

// Returns the descriptions in the order os_peek_message handed the messages out.
std::vector<std::string> drain() {
    std::vector<std::string> taken;
    OsMessage message;
    while (os_peek_message(&message)) {
        if (message.message == WM_QUIT) {
            taken.push_back("quit " + std::to_string((intptr_t)message.wparam));
            // WM_QUIT is only recorded; the loop keeps taking messages until the peek returns 0.
            continue;
        }
        taken.push_back(headless_test::describe(message.message, message.wparam, message.lparam));
        os_dispatch_message(&message);
    }
    return taken;
}

TEST_F(HeadlessOs, CreatingAndShowingAWindow) {
    ASSERT_EQ(start(LONG_WAIT), 1);
    headless_test::record_housekeeping = true;
    const OsWindowClass window_class = {0, headless_test::recording_proc, "Test", nullptr, 0, 0};
    ASSERT_EQ(os_register_class(&window_class), 1);
    OsWindow* window = os_create_window(0, "Test", "Test", WS_POPUP, 5, 6, 100, 100);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"create"});  // sent, not posted
    OsRect rect{};
    ASSERT_EQ(os_get_window_rect(window, &rect), 1);
    EXPECT_EQ(rect.left, 5);
    // The rect holds edges, not a size: bottom 106 is y 6 plus height 100.
    EXPECT_EQ(rect.bottom, 106);

    // Maximizing under headless stretches the window to the 1024 x 768 display, gives it focus and
    // leaves an update region.
    os_show_window(window, SW_SHOWMAXIMIZED);
    EXPECT_EQ(os_get_focus(), window);
    EXPECT_EQ(os_get_update_rect(window), 1);
    ASSERT_EQ(os_get_window_rect(window, &rect), 1);
    int32_t width = 0, height = 0;
    os_display_size(&width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, width);
    EXPECT_EQ(rect.bottom, height);
    // Paint comes last and stops once the default procedure validated it.
    EXPECT_EQ(drain(), (std::vector<std::string>{"size", "move", "paint"}));
    EXPECT_EQ(os_get_update_rect(window), 0);
}

TEST_F(HeadlessOs, ClassesAndWindowsThatCannotBeMade) {
    ASSERT_EQ(start(LONG_WAIT), 1);
    const OsWindowClass no_proc = {0, nullptr, "A", nullptr, 0, 0};
    const OsWindowClass no_name = {0, headless_test::recording_proc, nullptr, nullptr, 0, 0};
    const OsWindowClass good = {0, headless_test::recording_proc, "Ripla", nullptr, 0, 0};
    const OsWindowClass same_name = {0, headless_test::recording_proc, "RIPLA", nullptr, 0, 0};
    EXPECT_EQ(os_register_class(nullptr), 0);
    EXPECT_EQ(os_register_class(&no_proc), 0);
    EXPECT_EQ(os_register_class(&no_name), 0);
    EXPECT_EQ(os_register_class(&good), 1);
    // Class names compare without regard to case: "RIPLA" clashes with "Ripla", and the window
    // made from "ripla" below finds it.
    EXPECT_EQ(os_register_class(&same_name), 0);
    // An unregistered class name and a null class name both give no window.
    EXPECT_EQ(os_create_window(0, "Nothing", "x", WS_POPUP, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(os_create_window(0, nullptr, "x", WS_POPUP, 0, 0, 1, 1), nullptr);
    EXPECT_NE(os_create_window(0, "ripla", "x", WS_POPUP, 0, 0, 1, 1), nullptr);
}

TEST_F(HeadlessOs, QuitComesOnceThePostedMessagesAreTaken) {
    ASSERT_EQ(start(LONG_WAIT), 1);
    OsWindow* window = open_window();
    drain();
    os_post_message(window, WM_KEYDOWN, 'A', 1);
    os_post_quit_message(7);
    os_post_message(window, WM_KEYDOWN, 'B', 1);
    // The quit comes out last although it was posted between A and B, because it is handed out
    // only once no posted message is left. The empty second drain shows it is handed out once.
    EXPECT_EQ(drain(), (std::vector<std::string>{"keydown 0x41", "keydown 0x42", "quit 7"}));
    EXPECT_EQ(drain(), std::vector<std::string>{});
}

// The system close request becomes WM_CLOSE, which destroys the window;
// WM_DESTROY posts the quit message, as the application's procedure does.
TEST_F(HeadlessOs, CloseRequestDestroysTheWindow) {
    ASSERT_EQ(start(LONG_WAIT), 1);
    OsWindow* window = open_window();
    drain();
    headless_test::record_housekeeping = true;
    seen.clear();
    ASSERT_EQ(os_post_message(window, WM_SYSCOMMAND, SC_CLOSE, 0), 1);
    os_post_message(window, WM_KEYDOWN, 'A', 1);  // dropped with the window
    // drain sees only sc_close and the quit, while seen also lists close and destroy. So both
    // reach the procedure during the dispatch of sc_close without passing through the queue, and
    // the queued 'A' is gone with the window.
    EXPECT_EQ(drain(), (std::vector<std::string>{"sc_close", "quit 0"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"sc_close", "close", "destroy"}));

    OsRect rect;
    // A destroyed handle makes every call fail with 0 and clears the focus. seen staying at three
    // entries shows the send delivered nothing.
    EXPECT_EQ(os_get_window_rect(window, &rect), 0);
    EXPECT_EQ(os_post_message(window, WM_KEYDOWN, 'B', 1), 0);
    EXPECT_EQ(os_send_message(window, WM_KEYDOWN, 'B', 1), 0);
    EXPECT_EQ(os_get_focus(), nullptr);
    EXPECT_EQ(seen.size(), 3u);
    // A later window never gets the dead window's handle.
    EXPECT_NE(open_window(), window);
}

}  // namespace
