// The M key against the library: the display reopens at the other size with
// the settings and the fog kept.
#include <sys/resource.h>

#include <cstdio>

#include "app/input_fixture.h"
#include "app/resolution_toggle.h"
#include "app/key_commands.h"
#include "device/display.h"
#include "device/render_state.h"
#include "geom/viewport.h"
#include "platform/rast/library.h"
#include "platform/rast/state_block.h"
#include "platform/rast/rast.h"

namespace {

// Each test starts with the device started and a display open with code 12 at 1024 x 768, the
// settings matching it and the render state applied.
class ResolutionTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        ViewSettings& vs = view_settings;
        ASSERT_TRUE(device_start());
        vs.resolution_code = vs.current_resolution_code = 12;
        vs.resolution_width = 1024;
        vs.resolution_height = 768;
        vs.screen_width = 1024.0f;
        vs.screen_height = 768.0f;
        ASSERT_TRUE(device_open_display(12));
        set_render_state();
    }
    void TearDown() override {
        device_close_display();
        device_shutdown();
    }
    // Reads the fog mode from the library's own state, not from the settings, so each check sees
    // what the device was actually told.
    static int32_t fog_mode() {
        rast::StateBlock state{};
        rast::lib::get_state(&state);
        return state.fog_mode;
    }
    // The open display is exactly width x height.
    static void expect_display(int32_t width, int32_t height) {
        static uint16_t row[1025];
        EXPECT_EQ(rastReadRegion(0, 0, height - 1, width, 1, sizeof row, row), 1);
        EXPECT_EQ(rastReadRegion(0, 0, height - 1, width + 1, 1, sizeof row, row), 0);
        EXPECT_EQ(rastReadRegion(0, 0, height, 1, 1, sizeof row, row), 0);
        EXPECT_EQ(view_settings.screen_width, (float)width);
        EXPECT_EQ(view_settings.screen_height, (float)height);
        EXPECT_EQ(viewport.x_max, (float)width);
        EXPECT_EQ(viewport.y_max, (float)height);
        // The cursor is confined to the new screen.
        os_set_cursor_pos(5000, 5000);
        OsPoint cursor;
        ASSERT_TRUE(os_get_cursor_pos(&cursor));
        EXPECT_EQ(cursor.x, width - 1);
        EXPECT_EQ(cursor.y, height - 1);
    }
};

// W and Z are pressed first so there are non-default settings to lose. M switches code 12 to code
// 7 at 640 x 480 and back, while resolution_code keeps the start-up 12. The fog mode reads 2 again
// after the reopen.
TEST_F(ResolutionTest, MTwiceReturnsToTheStartUpResolutionWithTheSettingsKept) {
    key_down(VK_W);
    key_down(VK_Z);
    const ViewSettings before = view_settings;
    key_down(VK_M);
    EXPECT_EQ(view_settings.current_resolution_code, 7);
    expect_display(640, 480);
    EXPECT_EQ(fog_mode(), 2);
    key_down(VK_M);
    EXPECT_EQ(view_settings.current_resolution_code, 12);
    expect_display(1024, 768);
    EXPECT_EQ(view_settings.wireframe, 1);
    EXPECT_EQ(view_settings.world_scale.x, before.world_scale.x);
    EXPECT_EQ(view_settings.resolution_code, 12);
}

// H turns fog off in both the settings and the library, and the reopen after M must not turn it
// back on; a second H restores mode 2.
TEST_F(ResolutionTest, FogSwitchedOffByHStaysOffAcrossM) {
    EXPECT_EQ(fog_mode(), 2);
    key_down(VK_H);
    EXPECT_EQ(view_settings.fog, 0);
    EXPECT_EQ(fog_mode(), 0);
    key_down(VK_M);
    EXPECT_EQ(view_settings.fog, 0);
    EXPECT_EQ(fog_mode(), 0);
    key_down(VK_H);
    EXPECT_EQ(fog_mode(), 2);
}

// When the start-up code is already 7 (640 x 480), M reopens at that same size each time instead
// of switching.
TEST_F(ResolutionTest, AStartUpResolutionOf640x480ReopensAtTheSameSize) {
    ViewSettings& vs = view_settings;
    device_close_display();
    vs.resolution_code = vs.current_resolution_code = 7;
    vs.resolution_width = 640;
    vs.resolution_height = 480;
    ASSERT_TRUE(device_open_display(7));
    for (int i = 0; i < 2; ++i) {
        key_down(VK_M);
        EXPECT_EQ(vs.current_resolution_code, 7);
        expect_display(640, 480);
    }
}

// Address space for about half a megabyte more than the process holds.
static void limit_address_space() {
    // The first field of /proc/self/statm is the process's total size in pages. If it cannot be
    // read, pages stays 0 and the limit becomes 512 KiB alone.
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t bytes = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (512u << 10);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

TEST_F(ResolutionTest, CaptureBuffersThatCannotBeRenewedEndTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own allocations fail first under the limit";
#endif
    // The threadsafe style runs the death test in a freshly started child process, so the
    // address-space limit applies only there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With one capture wanted, M must allocate capture buffers for the new size, and under the
    // limit that allocation fails.
    view_settings.capture_count = 1;
    EXPECT_EXIT(
        {
            limit_address_space();
            key_down(VK_M);
        },
        ::testing::ExitedWithCode(EXIT_RESOLUTION_TOGGLE_FAILED & 0xFF),
        "Ripla \\[error\\]: couldn't setup screen capture rect");
}

}  // namespace
