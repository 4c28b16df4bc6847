// Keys reach the held-key flags through the window procedure: each of Left,
// Right, Up, Down and Shift sets its own flag while down and clears it when
// released; other keys leave the flags alone.
#include <gtest/gtest.h>

#include "app/input.h"
#include "app/input_state.h"
#include "device/app_window.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"

TEST(HeldKeys, EachKeySetsAndClearsItsOwnFlag) {
    set_input_handler(handle_input);
    input_state.key_flags = 0;
    const struct {
        uintptr_t key;
        uint8_t flag;
    } keys[] = {{VK_LEFT, KEY_LEFT}, {VK_RIGHT, KEY_RIGHT}, {VK_UP, KEY_UP}, {VK_DOWN, KEY_DOWN}, {VK_SHIFT, KEY_SHIFT}};
    uint8_t all = 0;
    for (const auto& k : keys) {
        window_proc(nullptr, WM_KEYDOWN, k.key, 0);
        EXPECT_EQ(input_state.key_flags, uint8_t(all | k.flag)) << "down " << k.key;
        window_proc(nullptr, WM_KEYDOWN, k.key, 0);  // auto-repeat changes nothing
        EXPECT_EQ(input_state.key_flags, uint8_t(all | k.flag)) << "repeat " << k.key;
        all |= k.flag;
    }
    // Keys that are not held keys neither set nor clear a flag.
    for (uintptr_t other : {uintptr_t('A'), uintptr_t(VK_HOME), uintptr_t(VK_F1), uintptr_t(0x00)}) {
        window_proc(nullptr, WM_KEYDOWN, other, 0);
        window_proc(nullptr, WM_KEYUP, other, 0);
        EXPECT_EQ(input_state.key_flags, all) << "other key " << other;
    }
    for (const auto& k : keys) {
        all &= uint8_t(~k.flag);
        window_proc(nullptr, WM_KEYUP, k.key, 0);
        EXPECT_EQ(input_state.key_flags, all) << "up " << k.key;
    }
    EXPECT_EQ(input_state.key_flags, 0);
}
