/*
 * Tests the per-frame work: keyboard movement, mouse turning, the once-a-second frame statistics,
 * and draw_frame against the headless platform's virtual clock. The fixture starts the platform
 * once per suite and resets the settings, a 640 by 480 screen and the statistics before each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_main.h"
#include "app/frame_loop.h"
#include "app/input_state.h"
#include "device/device_info.h"
#include "device/display.h"
#include "geom/camera.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"

namespace {

// Headless, with a virtual clock of 20 ms a frame.
class FrameLoop : public ::testing::Test {
protected:
    // The variables are set before os_start so the headless platform and frame length are in force
    // when it starts. The script and board variables are cleared so outside settings cannot steer
    // the run.
    static void SetUpTestSuite() {
        setenv("RIPLA_PLATFORM", "headless", 1);
        setenv("RIPLA_FRAME_MS", "20", 1);
        unsetenv("RIPLA_SCRIPT");
        unsetenv("RIPLA_BOARD");
        ASSERT_TRUE(os_start());
    }
    static void TearDownTestSuite() {
        unsetenv("RIPLA_FRAME_MS");
        os_stop();
    }
    void SetUp() override {
        set_start_up_values();
        view_settings.screen_width = 640.0f;
        view_settings.screen_height = 480.0f;
        frame_stats = FrameStats{};
    }
};

struct MoveCase {
    uint8_t keys;
    Vector back;  // camera back axis
    Vector moved; // position change after one frame
};

TEST_F(FrameLoop, ArrowKeysMoveTheCameraHorizontallyOrWithShiftVertically) {
    // Each case starts at height 10 and moves one unit in one frame. A back axis of (0, -1, 0)
    // faces +y, so Up moves +y and Left moves -x, while Left with Right cancels. The last back
    // axis has the horizontal part (0, -0.6) and still moves a full unit along +y.
    const MoveCase cases[] = {
        {KEY_LEFT, {0, -1, 0, 0}, {-1, 0, 0, 0}},
        {KEY_RIGHT, {0, -1, 0, 0}, {1, 0, 0, 0}},
        {KEY_UP, {0, -1, 0, 0}, {0, 1, 0, 0}},
        {KEY_DOWN, {0, -1, 0, 0}, {0, -1, 0, 0}},
        {KEY_UP | KEY_SHIFT, {0, -1, 0, 0}, {0, 0, 1, 0}},
        {KEY_DOWN | KEY_SHIFT, {0, -1, 0, 0}, {0, 0, -1, 0}},
        {KEY_LEFT | KEY_RIGHT, {0, -1, 0, 0}, {0, 0, 0, 0}},
        {KEY_UP, {0, 0, 1, 0}, {0, 0, 0, 0}},  // looking straight down: no horizontal part
        {KEY_UP, {0, -0.6f, 0.8f, 0}, {0, 1, 0, 0}},  // pitch doesn't slow the move
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE((int)c.keys);
        camera.position = {0, 0, 10, 0};
        camera.back = c.back;
        input_state.key_flags = c.keys;
        move_camera_by_keys();
        EXPECT_NEAR(camera.position.x, c.moved.x, 1e-6f);
        EXPECT_NEAR(camera.position.y, c.moved.y, 1e-6f);
        EXPECT_NEAR(camera.position.z, 10 + c.moved.z, 1e-6f);
    }
}

// At the screen centre nothing turns. Ten pixels make one degree, and sin(1 degree) is about
// 0.0174524, which becomes right.y and back.x. The pointer reading is kept in previous_cursor, and
// the cursor returns to the centre in both input_state and the platform.
TEST_F(FrameLoop, MouseTurnsByAPointOneDegreePerPixelAndRecentres) {
    input_state.cursor = {320, 240};
    turn_camera_by_mouse();
    EXPECT_FLOAT_EQ(camera.right.x, 1.0f);
    EXPECT_FLOAT_EQ(camera.back.y, -1.0f);

    input_state.cursor = {330, 240};  // 10 pixels right: yaw of -1 degree
    turn_camera_by_mouse();
    EXPECT_EQ(input_state.previous_cursor.x, 330);
    EXPECT_EQ(input_state.cursor.x, 320);
    EXPECT_EQ(input_state.cursor.y, 240);
    OsPoint point;
    ASSERT_TRUE(os_get_cursor_pos(&point));
    EXPECT_EQ(point.x, 320);
    EXPECT_EQ(point.y, 240);
    EXPECT_NEAR(camera.right.y, -0.0174524f, 1e-5f);
    EXPECT_NEAR(camera.back.x, -0.0174524f, 1e-5f);
    EXPECT_NEAR(camera.up.z, 1.0f, 1e-6f);
}

TEST_F(FrameLoop, StatisticsMeasureOnceASecondOfFrameTime) {
    // A start 20 ms back makes each call one 20 ms frame. Forty-nine frames are 980 ms, so fps
    // stays 0. The 50th frame reaches 1000 ms, giving 50 fps and clearing the counters, and one
    // 1500 ms frame then measures 1/1.5.
    for (int frame = 1; frame <= 49; ++frame) update_frame_stats(os_time_ms() - 20);
    EXPECT_EQ(frame_stats.fps, 0.0f);
    EXPECT_EQ(frame_stats.frame_count, 49);
    update_frame_stats(os_time_ms() - 20);
    EXPECT_FLOAT_EQ(frame_stats.fps, 50.0f);
    EXPECT_EQ(frame_stats.frame_count, 0);
    EXPECT_EQ(frame_stats.elapsed_ms, 0);
    update_frame_stats(os_time_ms() - 1500);
    EXPECT_FLOAT_EQ(frame_stats.fps, 1000.0f / 1500.0f);
}

// Fifty virtual-clock frames with Up held take one second, giving 50 fps and one unit per frame up
// to y = 50.
TEST_F(FrameLoop, DrawnFramesFollowTheVirtualClock) {
    ASSERT_TRUE(device_start());
    ASSERT_TRUE(device_open_display(7));
    input_state.cursor = {320, 240};
    input_state.key_flags = KEY_UP;
    for (int i = 0; i < 50; ++i) draw_frame();
    EXPECT_FLOAT_EQ(frame_stats.fps, 50.0f);
    EXPECT_NEAR(camera.position.y, 50.0f, 1e-4f);
    device_close_display();
    device_shutdown();
}

}  // namespace
