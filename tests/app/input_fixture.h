// Headless window system and one window for driving the input handler
// in-process, with the settings at their start-up values before each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_main.h"
#include "app/input.h"
#include "app/input_state.h"
#include "device/app_window.h"
#include "device/device_info.h"
#include "device/display.h"
#include "geom/camera.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"

class InputTest : public ::testing::Test {
protected:
    static inline OsWindow* window = nullptr;

    static void SetUpTestSuite() {
        setenv("RIPLA_PLATFORM", "headless", 1);
        setenv("RIPLA_FRAME_MS", "20", 1);
        unsetenv("RIPLA_SCRIPT");
        unsetenv("RIPLA_BOARD");
        unsetenv("RIPLA_RAST_RECORD");
        ASSERT_TRUE(os_start());
        window = create_app_window("RiplaInputTest", 0, 0, 100, 100, 0);
        ASSERT_NE(window, nullptr);
    }
    static void TearDownTestSuite() {
        os_stop();
        window = nullptr;
    }
    void SetUp() override {
        set_start_up_values();
        display.window = window;
        view_settings.screen_width = 640.0f;
        view_settings.screen_height = 480.0f;
        spin_reset(&object_spin);
        device_info.texture_units = 2;
        drain_messages();
    }

    static void key_down(uint32_t key) { handle_input(window, WM_KEYDOWN, key, 1); }
    static void key_up(uint32_t key) { handle_input(window, WM_KEYUP, key, (intptr_t)0xC0000001u); }
    static void press(uint32_t message, int32_t x, int32_t y) {
        handle_input(window, message, 0, os_make_lparam(x, y));
    }
    // Takes the waiting messages (a bounded number: paint requests stay
    // until painted); returns how many were WM_CLOSE to the window with
    // both parameters 0.
    static int drain_messages() {
        int closes = 0;
        OsMessage message;
        for (int i = 0; i < 16 && os_peek_message(&message); ++i)
            if (message.message == WM_CLOSE && message.window == window && message.wparam == 0 &&
                message.lparam == 0)
                ++closes;
        return closes;
    }
};
