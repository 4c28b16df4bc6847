// A control point dragged in the running program and saved with S.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/run_program.h"
#include "app/scratch_run.h"
#include "app/start_view.h"
#include "geom/camera.h"
#include "settings/view_settings.h"
#include "surface/surface.h"
#include "surface/surface_source.h"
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

// Every file under the working folder and its bytes.
std::map<std::string, std::string> folder_files() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
        if (entry.is_regular_file()) files[entry.path().string()] = read_text(entry.path().string());
    return files;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A .bpt patch named on the command line, dragged and saved: only the moved
// point's line of that file changes, and a drag taken back with U leaves the
// file as it was, byte for byte. No other file in the folder is touched.
TEST_F(ProgramDrag, SAfterADragRewritesOnlyTheMovedPointsLineOfTheOpenedFile) {
    // Spacing and digits a writer of its own would not produce, so kept bytes show.
    std::string patch = "1\n3 3\n";
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            char line[96];
            std::snprintf(line, sizeof line, "%.3f  %.1f %.4f\n", column * 7.1 - 10.0,
                          (column + row) % 3 * 1.3, row * 4.7 + 0.05);
            patch += line;
        }
    write_text("shape.bpt", patch);
    constexpr int32_t HELD = 4 + 2;       // row 1, column 2
    constexpr size_t HELD_LINE = 2 + HELD;  // after the count and the degrees

    // The first frame's view of the opened file, as the program frames it.
    SurfaceLoadError error = {};
    ASSERT_EQ(open_surface_file(&error, "shape.bpt"), 1) << error.message;
    set_start_up_values();
    view_settings.screen_width = 1024.0f;
    view_settings.screen_height = 768.0f;
    frame_surfaces();
    build_frame_transform();
    const ControlPoint p = surfaces[0].control_points[HELD];
    const Vector scale = {surface_source.scale_x, surface_source.scale_y, surface_source.scale_z, 0};
    release_surfaces();
    Vector s;
    matrix_transform_point4(s, frame_transform, Vector{p.x, p.y, p.z, 1.0f});
    const int32_t x = (int32_t)std::lround(s.x / s.w), y = (int32_t)std::lround(s.y / s.w);
    const int32_t to_x = x - 45, to_y = y + 30;

    const auto before = folder_files();
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "drag, U, S" : "drag, S");
        const std::string script =
            "key D\nframes 2\nkeydown Ctrl\npress left " + std::to_string(x - 1) + " " +
            std::to_string(y + 2) + "\nmove " + std::to_string(to_x) + " " + std::to_string(to_y) +
            "\nframes 2\nrelease left " + std::to_string(to_x) + " " + std::to_string(to_y) +
            "\nkeyup Ctrl\nframes 1\n" + (undo ? "key U\nframes 1\n" : "") +
            "key S\nframes 1\nkey Escape\n";
        const ProgramRun run =
            run_program(RIPLA_PROGRAM, {"-res", "1024x768", "shape.bpt"}, {}, script);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.error, "");

        auto after = folder_files();
        const std::string saved = after["./shape.bpt"];
        after["./shape.bpt"] = patch;
        EXPECT_TRUE(after == before);  // no other file changed, none added or removed
        if (undo) {
            EXPECT_EQ(saved, patch);
            continue;
        }
        const std::vector<std::string> old_lines = lines_of(patch), new_lines = lines_of(saved);
        ASSERT_EQ(new_lines.size(), old_lines.size());
        for (size_t i = 0; i < old_lines.size(); ++i) {
            if (i != HELD_LINE) {
                EXPECT_EQ(new_lines[i], old_lines[i]) << i;
            }
        }
        // The moved line holds the point under the release position.
        float qx = 0, qy = 0, qz = 0;
        ASSERT_EQ(std::sscanf(new_lines[HELD_LINE].c_str(), "%f %f %f", &qx, &qy, &qz), 3);
        matrix_transform_point4(s, frame_transform,
                                Vector{qx / scale.x, qy / scale.y, qz / scale.z, 1.0f});
        EXPECT_NEAR(s.x / s.w, (float)to_x, 0.05f);
        EXPECT_NEAR(s.y / s.w, (float)to_y, 0.05f);
        write_text("shape.bpt", patch);
    }
}

}  // namespace
