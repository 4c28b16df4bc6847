#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "device/app_window.h"
#include "platform/os/os.h"

namespace {

std::vector<uint32_t> handled;

intptr_t recording_handler(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    handled.push_back(message);
    return os_def_window_proc(window, message, wparam, lparam);
}

// One window per process: the class can be registered once per run.
class AppWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("RIPLA_PLATFORM", "headless", 1);
        setenv("RIPLA_SCRIPT", "/dev/null", 1);
        ASSERT_TRUE(os_start());
        window = create_app_window("Ripla", 0, 0, 100, 100, 1);
        ASSERT_NE(window, nullptr);
    }
    static void TearDownTestSuite() {
        unsetenv("RIPLA_SCRIPT");
        set_input_handler(nullptr);
        os_stop();
    }
    static OsWindow* window;
};
OsWindow* AppWindow::window = nullptr;

TEST_F(AppWindow, RoutesMessages) {
    EXPECT_EQ(create_app_window("Ripla", 0, 0, 100, 100, 1), nullptr) << "class registered twice";

    // Before a handler is set, keys take the default path and change nothing.
    handled.clear();
    set_input_handler(nullptr);
    EXPECT_EQ(os_send_message(window, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    EXPECT_TRUE(handled.empty());

    set_input_handler(recording_handler);
    const uint32_t housekeeping[] = {WM_CREATE, WM_MOVE, WM_SIZE, WM_PAINT, WM_DISPLAYCHANGE,
                                     WM_COMMAND, WM_ENTERMENULOOP, WM_EXITMENULOOP};
    for (uint32_t message : housekeeping) EXPECT_EQ(os_send_message(window, message, 0, 0), 0);
    EXPECT_TRUE(handled.empty());

    const uint32_t forwarded[] = {WM_KEYDOWN, WM_KEYUP, WM_MOUSEMOVE, WM_LBUTTONDOWN,
                                  WM_ERASEBKGND, WM_SETCURSOR};
    for (uint32_t message : forwarded) os_send_message(window, message, 0, 0);
    EXPECT_EQ(handled, std::vector<uint32_t>(std::begin(forwarded), std::end(forwarded)));
}

TEST_F(AppWindow, PaintValidatesAndCloseEndsTheLoop) {
    // An empty script ends in the system close request: it reaches the handler,
    // becomes WM_CLOSE through the default path, destroys the window and posts WM_QUIT 0.
    set_input_handler(recording_handler);
    handled.clear();
    OsMessage message;
    int paints = 0;
    for (int i = 0; i < 100; ++i) {
        if (!os_peek_message(&message)) continue;
        if (message.message == WM_QUIT) break;
        if (message.message == WM_PAINT) ++paints;
        os_dispatch_message(&message);
    }
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wparam, 0u);
    EXPECT_LE(paints, 1) << "paint requests repeat";
    EXPECT_NE(std::find(handled.begin(), handled.end(), WM_SYSCOMMAND), handled.end());
    OsRect rect;
    EXPECT_FALSE(os_get_window_rect(window, &rect));
}

}  // namespace
