// Mouse buttons: spinning the lighting by drags and picking control points.
#include <cmath>
#include <vector>

#include "app/control_point_pick.h"
#include "app/input_fixture.h"
#include "app/mouse_commands.h"
#include "app/spin_drag.h"
#include "surface/test_files.h"

namespace {

// Each lparam packs x in its low 16 bits, read unsigned, and y in its high 16 bits, read signed;
// for 0x8000FFFE, x is 0xFFFE = 65534 and y is 0x8000 as a signed 16-bit value, -32768.
TEST_F(InputTest, ButtonPositionsAreUnsignedXAndSignedY) {
    struct Case {
        intptr_t lparam;
        int32_t x, y;
    };
    const Case cases[] = {
        {os_make_lparam(322, 240), 322, 240},
        {(intptr_t)0xFFFFFFFFu, 65535, -1},
        {(intptr_t)0x8000FFFEu, 65534, -32768},
        {(intptr_t)0x7FFF0000u, 0, 32767},
    };
    for (const Case& c : cases) {
        int32_t x, y;
        // The four cases cover an ordinary position, both halves all ones, the sign bit of y set,
        // and the sign bit clear.
        mouse_position(&x, &y, c.lparam);
        EXPECT_EQ(x, c.x) << c.lparam;
        EXPECT_EQ(y, c.y) << c.lparam;
    }
}

// One left release, with or without Shift, against a spin that every case resets before it runs.
struct ReleaseCase {
    const char* name;
    bool shift;
    CursorPosition previous;  // what the last frame found, or the press
    CursorPosition release;
    Vector rates;             // expected; the spin starts at (7, 8, 9)
    int32_t mode;
};

// Without Shift, the rates come from the last frame's movement at 0.25 degree a pixel: a 3-pixel
// leftward move gives rates.y = -0.75, and a 40-pixel downward move gives rates.x = 10, while z
// keeps its 9. With Shift, only z changes: a quarter turn about the centre (320, 240) gives ±r,
// and a zero radius or a move along a radius gives 0. A release with no movement stops the spin
// either way.
TEST_F(InputTest, LeftReleaseSetsOrStopsTheSpin) {
    const float r = DRAG_Z_DEGREES;
    const std::vector<ReleaseCase> cases = {
        {"drag rates, 0.25 degree a pixel", false, {325, 240}, {322, 240}, {0, -0.75f, 9, 0}, SPIN_XY},
        {"downward drag turns about x", false, {100, 100}, {100, 140}, {10, 0, 9, 0}, SPIN_XY},
        {"at rest since the last frame", false, {320, 240}, {320, 240}, {0, 0, 0, 0}, SPIN_NONE},
        {"Shift: a quarter turn", true, {420, 240}, {320, 140}, {7, 8, r, 0}, SPIN_Z},
        {"Shift: the other way", true, {320, 140}, {420, 240}, {7, 8, -r, 0}, SPIN_Z},
        {"Shift: release on the centre", true, {330, 250}, {320, 240}, {7, 8, 0, 0}, SPIN_Z},
        {"Shift: drag from the centre", true, {320, 240}, {330, 250}, {7, 8, 0, 0}, SPIN_Z},
        {"Shift: along a radius", true, {330, 250}, {340, 260}, {7, 8, 0, 0}, SPIN_Z},
        {"Shift: a click still stops", true, {330, 250}, {330, 250}, {0, 0, 0, 0}, SPIN_NONE},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The release overwrites the rates, so each case starts again from (7, 8, 9) and SPIN_XY.
        object_spin.rates = {7, 8, 9, 1};
        object_spin.mode = SPIN_XY;
        // The release measures the drag from previous_cursor, so setting it here stands for the
        // position the last frame found.
        input_state.previous_cursor = c.previous;
        // Shift is held only across the release, so the key state does not carry into the next
        // case.
        if (c.shift) key_down(VK_SHIFT);
        press(WM_LBUTTONUP, c.release.x, c.release.y);
        if (c.shift) key_up(VK_SHIFT);
        // fast_inverse_sqrt is at most about 0.18 % low.
        EXPECT_NEAR(object_spin.rates.x, c.rates.x, 1e-6f);
        EXPECT_NEAR(object_spin.rates.y, c.rates.y, 1e-6f);
        EXPECT_NEAR(object_spin.rates.z, c.rates.z, 0.004f * r);
        EXPECT_EQ(object_spin.mode, c.mode);
        // In every case, including a stopping click, the cursor ends at the release point.
        EXPECT_EQ(input_state.cursor.x, c.release.x);
        EXPECT_EQ(input_state.cursor.y, c.release.y);
    }
}

// The press only records where it happened; the release at the same point is a zero drag and so
// stops the spin, zeroing all three rates.
TEST_F(InputTest, AClickStopsTheSpinAndAPressDoesNotTouchIt) {
    object_spin.rates = {1, 2, 3, 1};
    object_spin.mode = SPIN_XY;
    press(WM_LBUTTONDOWN, 100, 50);
    EXPECT_EQ(object_spin.mode, SPIN_XY);
    EXPECT_EQ(input_state.previous_cursor.x, 100);
    EXPECT_EQ(input_state.previous_cursor.y, 50);
    press(WM_LBUTTONUP, 100, 50);
    EXPECT_EQ(object_spin.mode, SPIN_NONE);
    EXPECT_EQ(object_spin.rates.x, 0.0f);
    EXPECT_EQ(object_spin.rates.y, 0.0f);
    EXPECT_EQ(object_spin.rates.z, 0.0f);
}

// Each case runs a click and then a 100-by-40 drag. The spin must come through both unchanged, yet
// the cursor still follows the last release.
TEST_F(InputTest, TheRightButtonAndShownControlPointsLeaveTheSpinAlone) {
    struct Case {
        const char* name;
        int32_t show_control_points;
        uint32_t down, up;
    };
    const Case cases[] = {
        {"right button", 0, WM_RBUTTONDOWN, WM_RBUTTONUP},
        {"left with points shown", 1, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {"right with points shown", 1, WM_RBUTTONDOWN, WM_RBUTTONUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_settings.show_control_points = c.show_control_points;
        object_spin.rates = {1, 2, 3, 1};
        object_spin.mode = SPIN_XY;
        press(c.down, 100, 50);
        press(c.up, 100, 50);  // a click
        press(c.down, 100, 50);
        press(c.up, 200, 90);  // a drag
        EXPECT_EQ(object_spin.mode, SPIN_XY);
        EXPECT_EQ(object_spin.rates.x, 1.0f);
        EXPECT_EQ(object_spin.rates.z, 3.0f);
        EXPECT_EQ(input_state.cursor.x, 200);
    }
}

// Picking with frame_transform = identity except w' = z: a point (x, y, z)
// shows at (x / z, y / z), and z <= 0 is on or behind the eye.
class PickTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        matrix_identity(frame_transform);
        frame_transform.m[10] = 1.0f;
        frame_transform.m[14] = 1.0f;
        frame_transform.m[15] = 0.0f;
        // Picking happens only while control points are shown, as
        // BothButtonsPickOnlyWhileControlPointsShow checks.
        view_settings.show_control_points = 1;
    }
    // Each test installs its own surfaces, so they are released after every test.
    void TearDown() override { release_surfaces(); }
    // A 2 x 2 mesh whose first point is (x, y, z) and the others far away.
    static MeshFixture mesh(float x, float y, float z) {
        // The other three points sit near (-900, -900) at z = 1, hundreds of pixels from any
        // press, so only the first point can be picked.
        return {2, 2, {x, y, z, -900, -900, 1, -900, -800, 1, -800, -900, 1}};
    }
    // Returns the address of surface `surface`'s first control point, which is the one placed by
    // mesh().
    static ControlPoint* point(int32_t surface) { return &surfaces[surface].control_points[0]; }
};

// The pick is strict: a point exactly 10 pixels away, including (6, 8) on the diagonal, is missed.
// In a tie, the earlier surface wins, so three points all 5 pixels off pick surface 0. (206, 204,
// 2) projects to (103, 102), about 3.6 pixels off. A point with z = 0 is skipped, and (-100, -100,
// -1) projects exactly onto the press but lies behind the eye, so nothing is picked.
TEST_F(PickTest, ThePressPicksTheNearestPointWithinTenPixels) {
    struct Case {
        const char* name;
        std::vector<MeshFixture> meshes;
        int32_t picked;  // surface whose first point is picked, -1 for none
    };
    const std::vector<Case> cases = {
        {"nearer of two", {mesh(106, 100, 1), mesh(97, 96, 1)}, 1},
        {"exactly 10 pixels away", {mesh(110, 100, 1)}, -1},
        {"just inside", {mesh(109.99f, 100, 1)}, 0},
        {"10 pixels on the diagonal", {mesh(106, 108, 1)}, -1},
        {"tie: the earlier stays", {mesh(103, 104, 1), mesh(95, 100, 1), mesh(100, 105, 1)}, 0},
        {"projected by w", {mesh(206, 204, 2)}, 0},
        {"on the eye plane", {mesh(0, 0, 0), mesh(104, 100, 1)}, 1},
        {"behind the eye", {mesh(-100, -100, -1)}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install_surfaces(c.meshes);
        // The selection is preset to a point no case expects, so a miss must actively clear it to
        // nullptr.
        input_state.selected_point = &surfaces[0].control_points[3];
        press(WM_LBUTTONDOWN, 100, 100);
        EXPECT_EQ(input_state.selected_point, c.picked < 0 ? nullptr : point(c.picked));
        // The release completes the click, so the next case starts with no press pending.
        press(WM_LBUTTONUP, 100, 100);
    }
}

// The right button picks as well. Once the points are hidden, a left press far from the point
// leaves the earlier selection in place rather than clearing it.
TEST_F(PickTest, BothButtonsPickOnlyWhileControlPointsShow) {
    install_surfaces({mesh(100, 100, 1)});
    press(WM_RBUTTONDOWN, 101, 99);
    EXPECT_EQ(input_state.selected_point, point(0));
    press(WM_RBUTTONUP, 101, 99);
    view_settings.show_control_points = 0;
    press(WM_LBUTTONDOWN, 300, 300);
    EXPECT_EQ(input_state.selected_point, point(0));
    press(WM_LBUTTONUP, 300, 300);
}

TEST_F(PickTest, AnEmptySetPicksNothing) {
    release_surfaces();
    // pick_control_point reads the position from input_state.cursor, so the cursor is set directly
    // with no press.
    input_state.cursor = {100, 100};
    EXPECT_EQ(pick_control_point(), nullptr);
}

}  // namespace
