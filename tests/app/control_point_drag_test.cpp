// Ctrl + left drag of a picked control point, its undo, and the reload that
// must leave nothing pointing into the old set.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/control_point_drag.h"
#include "app/frame_loop.h"
#include "app/input_fixture.h"
#include "app/user_surface_file.h"
#include "surface/control_normals.h"
#include "surface/test_files.h"

namespace {

// Every point and normal of the set, to compare bit for bit.
struct SetCopy {
    std::vector<ControlPoint> points;
    std::vector<Vector> normals;
    bool operator==(const SetCopy& other) const {
        return points.size() == other.points.size() && normals.size() == other.normals.size() &&
               std::memcmp(points.data(), other.points.data(),
                           points.size() * sizeof(ControlPoint)) == 0 &&
               std::memcmp(normals.data(), other.normals.data(),
                           normals.size() * sizeof(Vector)) == 0;
    }
};

SetCopy copy_set() {
    SetCopy copy;
    for (int32_t s = 0; s < surface_count; ++s) {
        const int32_t count = surfaces[s].columns * surfaces[s].rows;
        copy.points.insert(copy.points.end(), surfaces[s].control_points,
                           surfaces[s].control_points + count);
        copy.normals.insert(copy.normals.end(), surfaces[s].control_normals,
                            surfaces[s].control_normals + count);
    }
    return copy;
}

Vector project(const ControlPoint& p) {
    Vector out;
    matrix_transform_point4(out, frame_transform, Vector{p.x, p.y, p.z, 1.0f});
    return out;
}

// The shipped start view on a 640 x 480 screen, looking at two small curved
// meshes a few units ahead (surface units are scaled by 20, 20, 10).
class DragTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        forget_control_point_edits();
        set_start_view();
        build_frame_transform();
        view_settings.show_control_points = 1;
        install_surfaces({{4, 4, {-1.0f, 5, 0.5f, -0.4f, 5.2f, 0.6f, 0.3f, 5.1f, 0.4f, 1.0f, 5, 0.5f,
                                  -1.0f, 5, 1.0f, -0.4f, 5.3f, 1.1f, 0.3f, 5.2f, 1.0f, 1.0f, 5, 1.0f,
                                  -1.0f, 5, 1.5f, -0.4f, 5.2f, 1.6f, 0.3f, 5.1f, 1.4f, 1.0f, 5, 1.5f,
                                  -1.0f, 5, 2.0f, -0.4f, 5.0f, 2.1f, 0.3f, 5.1f, 2.0f, 1.0f, 5, 2.0f}},
                          {3, 3, {1.5f, 6, 0.2f, 2.0f, 6.2f, 0.2f, 2.5f, 6, 0.2f,
                                  1.5f, 6.1f, 0.8f, 2.0f, 6.4f, 0.9f, 2.5f, 6.1f, 0.8f,
                                  1.5f, 6, 1.4f, 2.0f, 6.2f, 1.4f, 2.5f, 6, 1.4f}}});
    }
    void TearDown() override {
        forget_control_point_edits();
        release_surfaces();
    }

    static void mouse_to(int32_t x, int32_t y) {
        os_set_cursor_pos(x, y);
        handle_input(window, WM_MOUSEMOVE, 0, os_make_lparam(x, y));
    }
    static void button(uint32_t message, uintptr_t flags, int32_t x, int32_t y) {
        handle_input(window, message, flags, os_make_lparam(x, y));
    }
    // Ctrl + left press a little off the point's projection, as a hand would.
    static void grab(const ControlPoint& p) {
        const Vector s = project(p);
        const int32_t x = (int32_t)std::lround(s.x / s.w) + 3, y = (int32_t)std::lround(s.y / s.w) - 2;
        mouse_to(x, y);
        button(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, x, y);
    }
};

TEST_F(DragTest, ADragMovesOnlyThePickedPointUnderTheCursorFacingTheCamera) {
    ControlPoint& held = surfaces[1].control_points[4];
    const ControlPoint start = held;
    const float start_w = project(start).w;
    const SetCopy before = copy_set();
    const Camera camera_before = camera;

    grab(held);
    ASSERT_EQ(input_state.selected_point, &held);
    const CursorPosition targets[] = {{400, 120}, {52, 431}, {321, 239}};
    for (const CursorPosition& to : targets) {
        SCOPED_TRACE(to.x);
        mouse_to(to.x, to.y);
        const Vector s = project(held);
        EXPECT_NEAR(s.x / s.w, (float)to.x, 0.01f);
        EXPECT_NEAR(s.y / s.w, (float)to.y, 0.01f);
        // The move is perpendicular to the view direction in world units.
        const WorldScale& k = view_settings.world_scale;
        const float mx = k.x * (held.x - start.x), my = k.y * (held.y - start.y),
                    mz = k.z * (held.z - start.z);
        const float along = mx * camera.back.x + my * camera.back.y + mz * camera.back.z;
        EXPECT_LE(std::fabs(along), 1e-4f * std::sqrt(mx * mx + my * my + mz * mz));
        EXPECT_NEAR(s.w, start_w, 1e-5f * start_w);

        // Everything else bit for bit; the held mesh's normals follow the point.
        SetCopy now = copy_set();
        SetCopy expected = before;
        expected.points[16 + 4] = held;
        Surface fresh = surfaces[1];
        std::vector<Vector> normals(9);
        fresh.control_normals = normals.data();
        compute_control_normals(fresh);
        std::copy(normals.begin(), normals.end(), expected.normals.begin() + 16);
        EXPECT_TRUE(now == expected);
        // (The held point's own normal does not depend on it; its neighbour's does.)
        EXPECT_NE(std::memcmp(&now.normals[16 + 1], &before.normals[16 + 1], sizeof(Vector)), 0);

        // The frame's mouse look neither turns nor pulls the cursor back while held.
        turn_camera_by_mouse();
        EXPECT_EQ(std::memcmp(&camera, &camera_before, sizeof(Camera)), 0);
        EXPECT_EQ(input_state.cursor.x, to.x);
    }

    // The release hands the cursor back at the centre: the next frame turns nothing.
    button(WM_LBUTTONUP, MK_CONTROL, 321, 239);
    EXPECT_EQ(control_point_drag.active, 0);
    turn_camera_by_mouse();
    EXPECT_EQ(std::memcmp(&camera, &camera_before, sizeof(Camera)), 0);
    const SetCopy dropped = copy_set();
    mouse_to(100, 100);
    EXPECT_TRUE(copy_set() == dropped);

    // One drag is one move: U puts point and normals back bit for bit.
    key_down(VK_U);
    EXPECT_TRUE(copy_set() == before);
    EXPECT_EQ(undo_control_point_move(), 0);
}

TEST_F(DragTest, OnlyCtrlLeftOnAShownPickedPointDrags) {
    struct Case {
        const char* name;
        uint32_t down, up;
        uintptr_t flags;
        int32_t show_control_points;
        int32_t offset;  // pixels right of the point's projection
        int32_t moved;   // whether the point follows the mouse
    };
    const Case cases[] = {
        {"Ctrl + left", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_CONTROL, 1, 3, 1},
        {"left alone picks", WM_LBUTTONDOWN, WM_LBUTTONUP, 0, 1, 3, 0},
        {"Shift + left picks", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_SHIFT, 1, 3, 0},
        {"Ctrl + right picks", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_CONTROL, 1, 3, 0},
        {"points hidden", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_CONTROL, 0, 3, 0},
        {"nothing within reach", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_CONTROL, 1, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_settings.show_control_points = c.show_control_points;
        const SetCopy before = copy_set();
        const Vector s = project(surfaces[0].control_points[5]);
        const int32_t x = (int32_t)std::lround(s.x / s.w) + c.offset;
        const int32_t y = (int32_t)std::lround(s.y / s.w);
        mouse_to(x, y);
        button(c.down, c.flags, x, y);
        mouse_to(x + 40, y + 30);
        button(c.up, c.flags, x + 40, y + 30);
        EXPECT_EQ(copy_set() == before, c.moved == 0);
        EXPECT_EQ(undo_control_point_move(), c.moved);
        EXPECT_TRUE(copy_set() == before);
    }
    // A Ctrl-click without movement moves nothing and leaves nothing to undo.
    const Vector s = project(surfaces[0].control_points[5]);
    const int32_t x = (int32_t)std::lround(s.x / s.w), y = (int32_t)std::lround(s.y / s.w);
    const SetCopy before = copy_set();
    button(WM_LBUTTONDOWN, MK_CONTROL, x, y);
    mouse_to(x, y);
    button(WM_LBUTTONUP, MK_CONTROL, x, y);
    EXPECT_TRUE(copy_set() == before);
    EXPECT_EQ(undo_control_point_move(), 0);
}

TEST_F(DragTest, OneHundredAndOneMovesComeBackOneByOne) {
    constexpr int MOVES = 101;
    std::vector<SetCopy> states = {copy_set()};
    for (int m = 0; m < MOVES; ++m) {
        // Points of both meshes in turn, some moved again and again.
        const int32_t surface = m % 2;
        ControlPoint& p = surfaces[surface].control_points[(m * 7) % (surface ? 9 : 16)];
        grab(p);
        ASSERT_EQ(input_state.selected_point, &p) << m;
        const CursorPosition& at = input_state.cursor;
        mouse_to(at.x + 1 + m % 5, at.y - 2 + m % 3);
        button(WM_LBUTTONUP, MK_CONTROL, input_state.cursor.x, input_state.cursor.y);
        states.push_back(copy_set());
        ASSERT_FALSE(states[m + 1] == states[m]) << m;
    }
    for (int m = MOVES; m > 0; --m) {
        key_down(VK_U);
        ASSERT_TRUE(copy_set() == states[m - 1]) << m;
    }
    key_down(VK_U);  // nothing left
    EXPECT_TRUE(copy_set() == states[0]);
}

TEST_F(DragTest, UDuringADragLetsGoAndPutsThePointBack) {
    const SetCopy before = copy_set();
    grab(surfaces[0].control_points[10]);
    mouse_to(input_state.cursor.x + 30, input_state.cursor.y);
    key_down(VK_U);
    EXPECT_TRUE(copy_set() == before);
    mouse_to(200, 200);  // still held down, but the point is let go
    button(WM_LBUTTONUP, MK_CONTROL, 200, 200);
    EXPECT_TRUE(copy_set() == before);
}

// L replaces the set: a drag held across it and the undo records of the old
// set must not touch the new one (under ASan a stale address would show).
TEST_F(DragTest, ReloadForgetsTheDragTheSelectionAndTheUndoRecords) {
    ScratchFolder folder;
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    std::filesystem::create_directory("data");
    // Values the file's two decimals do not keep, so a stale undo would show.
    surfaces[1].control_points[0].x += 0.0012f;
    surfaces[1].control_points[4].z += 0.0034f;
    key_down(VK_S);

    grab(surfaces[1].control_points[0]);
    mouse_to(input_state.cursor.x - 20, input_state.cursor.y);
    button(WM_LBUTTONUP, MK_CONTROL, input_state.cursor.x, input_state.cursor.y);
    grab(surfaces[1].control_points[4]);
    mouse_to(input_state.cursor.x + 20, input_state.cursor.y + 5);
    key_down(VK_L);  // while the point is held
    std::filesystem::current_path(home);

    ASSERT_EQ(surface_count, 2);
    EXPECT_EQ(input_state.selected_point, nullptr);
    const SetCopy reloaded = copy_set();
    mouse_to(input_state.cursor.x + 25, input_state.cursor.y + 9);
    button(WM_LBUTTONUP, MK_CONTROL, input_state.cursor.x, input_state.cursor.y);
    key_down(VK_U);
    key_down(VK_U);
    EXPECT_TRUE(copy_set() == reloaded);
}

// Opening another file replaces the set the same way.
TEST_F(DragTest, OpeningAnotherFileForgetsTheUndoRecords) {
    ScratchFolder folder;
    const std::string path = folder.file("other.txt");
    surfaces[0].control_points[5].y += 0.0017f;  // not kept by the file's two decimals
    int error_number = 0;
    ASSERT_EQ(save_surface_file(path.c_str(), &error_number), 1);
    grab(surfaces[0].control_points[5]);
    mouse_to(input_state.cursor.x + 20, input_state.cursor.y - 10);
    ASSERT_EQ(open_user_surface_file(path.c_str()), 1);
    EXPECT_EQ(input_state.selected_point, nullptr);
    const SetCopy opened = copy_set();
    mouse_to(input_state.cursor.x + 15, input_state.cursor.y);
    key_down(VK_U);
    EXPECT_TRUE(copy_set() == opened);
    user_surface_file_shown = 0;
}

}  // namespace
