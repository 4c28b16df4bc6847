// A control point dragged in the running program and saved with S.
#include <cmath>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/run_program.h"
#include "app/scratch_run.h"
#include "geom/camera.h"
#include "settings/view_settings.h"
#include "surface/surface.h"
#include "surface/test_files.h"

namespace {

using ProgramDrag = ScratchRun;

std::vector<ControlPoint> all_points() {
    std::vector<ControlPoint> points;
    for (int32_t s = 0; s < surface_count; ++s)
        points.insert(points.end(), surfaces[s].control_points,
                      surfaces[s].control_points + surfaces[s].columns * surfaces[s].rows);
    return points;
}

TEST_F(ProgramDrag, SAfterACtrlDragSavesTheMovedPointAndNothingElse) {
    // A flat pool (its waves paused) and a 4 x 4 sheet ahead of the start view.
    std::string meshes = "B-Spline Surface\n\n2\n\n2 2\n\n-1 -1 0\n1 -1 0\n\n-1 1 0\n1 1 0\n\n4 4\n\n";
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            meshes += std::to_string(column * 0.6 - 0.9) + " " + std::to_string(5 + column % 2 * 0.2) +
                      " " + std::to_string(row * 0.5 + 0.5) + "\n";
        meshes += "\n";
    }
    write_text("data/ripla.txt", meshes);
    ASSERT_EQ(load_surface_file("data/ripla.txt"), 1);
    const std::vector<ControlPoint> before = all_points();
    constexpr int32_t HELD = 4 + 5;  // the sheet's row 1, column 1

    // Where the program's first frames show the point: the start view at 1024 x 768.
    set_start_up_values();
    view_settings.screen_width = 1024.0f;
    view_settings.screen_height = 768.0f;
    set_start_view();
    build_frame_transform();
    const ControlPoint& p = before[HELD];
    Vector s;
    matrix_transform_point4(s, frame_transform, Vector{p.x, p.y, p.z, 1.0f});
    const int32_t x = (int32_t)std::lround(s.x / s.w), y = (int32_t)std::lround(s.y / s.w);
    const int32_t to_x = x + 60, to_y = y - 35;

    const std::string script = "key P\nkey D\nframes 2\nkeydown Ctrl\npress left " +
                               std::to_string(x + 2) + " " + std::to_string(y + 1) + "\nmove " +
                               std::to_string(to_x) + " " + std::to_string(to_y) +
                               "\nframes 2\nrelease left " + std::to_string(to_x) + " " +
                               std::to_string(to_y) + "\nkeyup Ctrl\nframes 2\nkey S\nframes 1\n" +
                               "key Escape\n";
    const ProgramRun run = run_program(RIPLA_PROGRAM, {"-res", "1024x768"}, {}, script);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.error, "");

    ASSERT_EQ(load_surface_file("data/ripla.txt"), 1);
    const std::vector<ControlPoint> after = all_points();
    release_surfaces();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (i == HELD) continue;
        EXPECT_EQ(after[i].x, before[i].x) << i;
        EXPECT_EQ(after[i].y, before[i].y) << i;
        EXPECT_EQ(after[i].z, before[i].z) << i;
    }
    // Under the release point, to the file's two decimals (under a pixel here).
    const ControlPoint& q = after[HELD];
    matrix_transform_point4(s, frame_transform, Vector{q.x, q.y, q.z, 1.0f});
    EXPECT_NEAR(s.x / s.w, (float)to_x, 1.0f);
    EXPECT_NEAR(s.y / s.w, (float)to_y, 1.0f);
}

}  // namespace
