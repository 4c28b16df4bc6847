// The key tables of the input handler, driven through handle_input.
#include <cstring>
#include <string>
#include <vector>

#include "app/input_fixture.h"
#include "app/key_commands.h"

namespace {

// One setting, integer or float, read and written as a double.
struct Setting {
    const char* name;
    int32_t* integer;
    float* real;
    // Exactly one of integer and real is set, by the integer and real helpers below. get and set
    // use integer whenever it is non-null, and set truncates toward zero when writing an integer.
    double get() const { return integer ? (double)*integer : (double)*real; }
    void set(double v) const {
        if (integer) *integer = (int32_t)v;
        else *real = (float)v;
    }
};

Setting integer(const char* name, int32_t* field) { return {name, field, nullptr}; }
Setting real(const char* name, float* field) { return {name, nullptr, field}; }

struct KeyCase {
    uint32_t key;
    bool shift;  // Shift held (pressed before, released after)
    Setting setting;
    double start;
    double expected;
};

TEST_F(InputTest, EveryKeyDownChangesItsSetting) {
    ViewSettings& vs = view_settings;
    const Setting subdivisions = integer("subdivision_level", &vs.subdivision_level);
    const Setting far_plane = real("far_plane", &vs.far_plane);
    const Setting near_plane = real("near_plane", &vs.near_plane);
    const Setting move_speed = real("move_speed", &vs.move_speed);
    const Setting gap = integer("gap_fill_mode", &vs.gap_fill_mode);
    // The cases trace the bounds. End scales move_speed by 0.9 and Home by 1.1 within 0.001 to
    // 1000, so 950 becomes 1000 rather than 1045. B moves far_plane by 100, down with Shift,
    // within 1 to 65535, so 50 goes to 1; F does the same for near_plane. G steps gap_fill_mode 1,
    // 2, 0, and Shift+G still steps forward. Z raises world_scale.x by a tenth; with Shift it
    // lowers y and z by a tenth. Shift does not reverse T, and Shift with minus still lowers the
    // subdivisions.
    const std::vector<KeyCase> cases = {
        {VK_END, false, move_speed, 1.0, 0.9},
        {VK_END, false, move_speed, 0.00105, 0.001},  // 0.000945 is below the bound
        {VK_END, true, move_speed, 0.001, 0.001},
        {VK_HOME, false, move_speed, 1.0, 1.1},
        {VK_HOME, false, move_speed, 950.0, 1000.0},
        {VK_HOME, true, move_speed, 1000.0, 1000.0},
        {VK_B, false, far_plane, 1000.0, 1100.0},
        {VK_B, true, far_plane, 1000.0, 900.0},
        {VK_B, true, far_plane, 50.0, 1.0},
        {VK_B, false, far_plane, 65500.0, 65535.0},
        {VK_F, false, near_plane, 1.0, 101.0},
        {VK_F, true, near_plane, 150.0, 50.0},
        {VK_F, true, near_plane, 1.0, 1.0},
        {VK_F, false, near_plane, 65535.0, 65535.0},
        {VK_C, false, integer("use_control_normals", &vs.use_control_normals), 1, 0},
        {VK_D, false, integer("show_control_points", &vs.show_control_points), 0, 1},
        {VK_E, false, integer("environment_map", &vs.environment_map), 0, 1},
        {VK_G, false, gap, 1, 2},
        {VK_G, false, gap, 2, 0},
        {VK_G, true, gap, 0, 1},
        {VK_H, false, integer("fog", &vs.fog), 1, 0},
        {VK_H, false, integer("fog", &vs.fog), 0, 1},
        {VK_I, false, integer("forward_differencing", &vs.forward_differencing), 0, 1},
        {VK_N, false, integer("draw_normals", &vs.draw_normals), 0, 1},
        {VK_P, false, integer("waves_paused", &vs.waves_paused), 1, 0},
        {VK_T, true, integer("bspline", &vs.bspline), 1, 0},
        {VK_V, false, integer("vsync", &vs.vsync), 1, 0},
        {VK_W, false, integer("wireframe", &vs.wireframe), 0, 1},
        {VK_X, false, integer("dynamic_lod", &vs.dynamic_lod), 1, 0},
        {VK_Y, false, integer("specular", &vs.specular), 0, 1},
        {VK_Z, false, real("world_scale.x", &vs.world_scale.x), 20.0, 22.0},
        {VK_Z, true, real("world_scale.y", &vs.world_scale.y), 20.0, 18.0},
        {VK_Z, true, real("world_scale.z", &vs.world_scale.z), 10.0, 9.0},
        {VK_F1, false, integer("show_help", &vs.show_help), 0, 1},
        {VK_OEM_PLUS, false, subdivisions, 6, 7},
        {VK_OEM_PLUS, false, subdivisions, 20, 20},
        {VK_OEM_MINUS, true, subdivisions, 6, 5},
        {VK_OEM_MINUS, false, subdivisions, 1, 1},
        {VK_ADD, false, subdivisions, 6, 6},  // the numeric keypad's plus and minus do nothing
        {VK_SUBTRACT, false, subdivisions, 6, 6},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.setting.name) + " key 0x" + std::to_string(c.key) +
                     (c.shift ? " with Shift" : "") + " from " + std::to_string(c.start));
        // Each case starts from start-up values so one case's change cannot leak into the next.
        set_start_up_values();
        c.setting.set(c.start);
        // Releasing Shift right after the key clears KEY_SHIFT again, which is why key_flags must
        // be 0 at the end.
        if (c.shift) key_down(VK_SHIFT);
        key_down(c.key);
        if (c.shift) key_up(VK_SHIFT);
        // The tolerance is 1e-5 absolute plus 1e-5 relative to the expected value, so large
        // settings such as 65535 still compare.
        EXPECT_NEAR(c.setting.get(), c.expected, 1e-5 * (1.0 + c.expected));
        EXPECT_EQ(input_state.key_flags, 0);
    }
}

TEST_F(InputTest, KeysWithoutACommandChangeNothing) {
    for (uint32_t key : {0x41u /* A */, 0x4Au /* J */, 0x51u /* Q */, (uint32_t)VK_ADD,
                         (uint32_t)VK_SUBTRACT, 0x71u /* F2 */, (uint32_t)VK_RETURN}) {
        SCOPED_TRACE(key);
        const ViewSettings before = view_settings;
        key_down(key);
        key_up(key);
        // The whole struct is compared byte by byte, so a change to any field the key touched
        // would show.
        EXPECT_EQ(std::memcmp(&before, &view_settings, sizeof before), 0);
        EXPECT_EQ(input_state.key_flags, 0);
    }
    // None of these keys posted a close request.
    EXPECT_EQ(drain_messages(), 0);
}

// Each WM_KEYDOWN applies its command, whether it is a repeat or not. Thirty presses take
// subdivisions from 6 to the cap of 20 and then down to the floor of 1. Two hundred presses of End
// shrink move_speed far below 0.001. Two hundred presses of Home grow 0.001 by about 1.9e8 times,
// so both end at their bounds.
TEST_F(InputTest, EveryAutoRepeatCounts) {
    for (int i = 0; i < 30; ++i) key_down(VK_OEM_PLUS);
    EXPECT_EQ(view_settings.subdivision_level, 20);
    for (int i = 0; i < 30; ++i) key_down(VK_OEM_MINUS);
    EXPECT_EQ(view_settings.subdivision_level, 1);
    for (int i = 0; i < 200; ++i) key_down(VK_END);
    EXPECT_FLOAT_EQ(view_settings.move_speed, 0.001f);
    for (int i = 0; i < 200; ++i) key_down(VK_HOME);
    EXPECT_FLOAT_EQ(view_settings.move_speed, 1000.0f);
    // A held toggle flips back and forth; G runs round its three modes.
    for (int i = 0; i < 3; ++i) key_down(VK_W);
    // Three toggles from 0 leave wireframe at 1.
    EXPECT_EQ(view_settings.wireframe, 1);
    // gap_fill_mode starts at 1 (FILL on the help screen), so G gives 2, 0, 1, 2.
    const int32_t gaps[] = {2, 0, 1, 2};
    for (int32_t gap : gaps) {
        key_down(VK_G);
        EXPECT_EQ(view_settings.gap_fill_mode, gap);
    }
}

// Shift and each arrow own one bit of key_flags. A repeated press keeps the bit, and each release
// clears only its own bit, in the order pressed.
TEST_F(InputTest, HeldKeysAreBitsFromPressToRelease) {
    struct Held {
        uint32_t key;
        uint8_t bit;
    };
    const Held held[] = {{VK_SHIFT, KEY_SHIFT}, {VK_LEFT, KEY_LEFT}, {VK_RIGHT, KEY_RIGHT},
                         {VK_DOWN, KEY_DOWN}, {VK_UP, KEY_UP}};
    uint8_t expected = 0;
    for (const Held& h : held) {
        key_down(h.key);
        key_down(h.key);  // auto-repeat leaves it set
        expected |= h.bit;
        EXPECT_EQ(input_state.key_flags, expected);
    }
    for (const Held& h : held) {
        key_up(h.key);
        expected &= (uint8_t)~h.bit;
        EXPECT_EQ(input_state.key_flags, expected);
    }
}

TEST_F(InputTest, EOnAOneUnitBoardDoesNothing) {
    // With one texture unit instead of the fixture's two, E leaves environment_map at 0.
    device_info.texture_units = 1;
    key_down(VK_E);
    EXPECT_EQ(view_settings.environment_map, 0);
}

TEST_F(InputTest, EscapePostsACloseRequest) {
    // drain_messages counts only WM_CLOSE messages to the fixture window with both parameters 0,
    // and Escape posts exactly one.
    key_down(VK_ESCAPE);
    EXPECT_EQ(drain_messages(), 1);
}

TEST_F(InputTest, ReleasingEnterStartsACaptureRunOver) {
    struct Case {
        int32_t count, countdown, expected;
    };
    // Release sets the countdown to capture_count whether or not a run is going, so a count of 0
    // gives an empty run. The index is never touched, so numbering carries on.
    const Case cases[] = {{3, 0, 3}, {3, 1, 3}, {0, 0, 0}};
    for (const Case& c : cases) {
        view_settings.capture_count = c.count;
        view_settings.capture_countdown = c.countdown;
        view_settings.capture_index = 5;
        key_down(VK_RETURN);
        EXPECT_EQ(view_settings.capture_countdown, c.countdown);  // the press does nothing
        key_up(VK_RETURN);
        EXPECT_EQ(view_settings.capture_countdown, c.expected);
        EXPECT_EQ(view_settings.capture_index, 5);
    }
}

// handle_input returns 0 for a WM_CLOSE to another window, and the default handling destroys it.
// After that the other window's rectangle can no longer be read, while the fixture's window still
// can.
TEST_F(InputTest, MessagesOtherThanKeysAndMouseGoToTheDefaultHandling) {
    // The default handling of WM_CLOSE destroys the window.
    OsWindow* other = os_create_window(0, "RiplaInputTest", "other", WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(handle_input(other, WM_CLOSE, 0, 0), 0);
    OsRect rect;
    EXPECT_EQ(os_get_window_rect(other, &rect), 0);
    EXPECT_EQ(os_get_window_rect(window, &rect), 1);
}

}  // namespace
