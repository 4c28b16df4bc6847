// A headless 640 x 480 display with the program's render state, for tests
// that draw and read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "device/device_info.h"
#include "device/display.h"
#include "device/render_state.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

// Fixture for tests that draw. The display is opened once per suite, not per test, and torn down
// in the reverse order of setup.
class HeadlessDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The script, board, recording and no-font variables are cleared so values from the shell
        // or an earlier suite do not change the display.
        setenv("RIPLA_PLATFORM", "headless", 1);
        unsetenv("RIPLA_SCRIPT");
        unsetenv("RIPLA_BOARD");
        unsetenv("RIPLA_RAST_RECORD");
        unsetenv("RIPLA_NO_FONT");
        ASSERT_TRUE(os_start());
        view_settings = ViewSettings{};
        view_settings.screen_width = 640.0f;
        view_settings.screen_height = 480.0f;
        view_settings.refresh_code = 255;
        ASSERT_TRUE(device_start());
        ASSERT_TRUE(device_open_display(RAST_RES_640x480));
        set_render_state();
    }
    static void TearDownTestSuite() {
        device_close_display();
        device_shutdown();
        os_stop();
    }
};
