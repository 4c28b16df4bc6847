#include <gtest/gtest.h>

#include <cstdlib>

#include "device/device_info.h"
#include "device/display.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

namespace {

struct FallbackCase {
    const char* board;
    int32_t opened_code;  // 0: nothing opens
    int32_t color_buffers;
    int32_t units;
};

class DeviceStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("RIPLA_PLATFORM", "headless", 1);
        unsetenv("RIPLA_SCRIPT");
        ASSERT_TRUE(os_start());
    }
    static void TearDownTestSuite() {
        unsetenv("RIPLA_BOARD");
        os_stop();
    }
};

// Whether the library runs: a display opens only then.
bool library_running() {
    const auto display = rastOpenDisplay(nullptr, RAST_RES_640x480, 0, 1, 0, 2, 1);
    if (!display) return false;
#if RIPLA_GEN == 2
    rastCloseDisplay();
#else
    rastCloseDisplay(display);
#endif
    return true;
}

// Every process-wide owner the device start fills is empty again. A leak
// check cannot see what a global still holds at exit, so this is asked here.
void expect_nothing_held() {
    EXPECT_EQ(texture_cache(0), nullptr);
    EXPECT_EQ(texture_cache(1), nullptr);
    EXPECT_EQ(device_info.caches[0], nullptr);
    EXPECT_EQ(device_info.caches[1], nullptr);
#if RIPLA_GEN == 3
    EXPECT_EQ(device_info.state_buffer, nullptr);
#endif
    EXPECT_FALSE(library_running());
}

TEST_F(DeviceStart, FallbackOrder) {
    const FallbackCase cases[] = {
        {"", 12, 3, 2},
        {"units=1", 8, 3, 1},  // a one-unit device never tries 1024x768
        {"units=1,refuse=8", 7, 3, 1},
        {"units=4", 12, 3, 2},  // extra units are ignored
        {"refuse=12:3", 12, 3, 2},  // double buffering at 1024x768 comes before 800x600
        {"refuse=12", 8, 3, 2},
        {"refuse=12+8+7", 0, 3, 2},
#if RIPLA_GEN == 2
        {"type=1,refuse=12:2", 8, 2, 2},  // both attempts ask for two buffers
        {"type=2", 8, 3, 1},
#else
        {"name=Combo Board,refuse=12:2", 8, 2, 2},
        {"name=Combo Board II,refuse=12:3", 12, 3, 2},
        {"name=combo board,refuse=12:3", 12, 3, 2},
#endif
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.board);
        setenv("RIPLA_BOARD", c.board, 1);
        view_settings = ViewSettings{};
        view_settings.refresh_code = 255;
        ASSERT_TRUE(device_start());
        EXPECT_EQ(texture_unit_count(), c.units);
        EXPECT_EQ(color_buffer_count(), c.color_buffers);
        EXPECT_NE(texture_cache(0), nullptr);
        EXPECT_EQ(texture_cache(1) != nullptr, c.units == 2);
        int32_t code = 0, width = 0, height = 0;
        EXPECT_EQ(device_open_display_fallback(&code, &width, &height), c.opened_code != 0);
        EXPECT_EQ(code, c.opened_code);
        if (c.opened_code) device_close_display();
        device_shutdown();
        expect_nothing_held();
    }
}

TEST_F(DeviceStart, FailuresEndTheLibrary) {
    const char* boards[] = {"fail=query", "units=0",
#if RIPLA_GEN == 2
                            "type=4"
#else
                            "fail=state"
#endif
    };
    for (const char* board : boards) {
        SCOPED_TRACE(board);
        // A started device first, so a failed start has something to leave behind.
        setenv("RIPLA_BOARD", "", 1);
        ASSERT_TRUE(device_start());
        device_shutdown();
        setenv("RIPLA_BOARD", board, 1);
        EXPECT_FALSE(device_start());
        expect_nothing_held();
    }
}

}  // namespace
