// Saving an imported file: nothing changed leaves every byte as it was; a
// moved point rewrites exactly the lines it was read from.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "surface/bspline_bezier.h"
#include "surface/surface.h"
#include "surface/surface_source.h"
#include "test_files.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Line numbers (1-based) where two texts of equally many lines differ.
std::vector<int> changed_lines(const std::string& before, const std::string& after) {
    const std::vector<std::string> a = lines_of(before), b = lines_of(after);
    EXPECT_EQ(a.size(), b.size());
    std::vector<int> changed;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (a[k] != b[k]) changed.push_back((int)k + 1);
    return changed;
}

void open_ok(const std::string& path) {
    SurfaceLoadError error;
    ASSERT_EQ(open_surface_file(&error, path.c_str()), 1) << path << ": line " << error.line << ": " << error.message;
}

void save_ok() {
    int error_number = 0;
    ASSERT_EQ(save_opened_surface_file(&error_number), 1) << error_number;
}

// A 2 x 2 sheet of patches whose centre point (3, 3) every patch has as a corner.
std::string sheet_bpt(const char* line_end) {
    std::string text = std::string("4") + line_end;
    for (int pr = 0; pr < 2; ++pr)
        for (int pc = 0; pc < 2; ++pc) {
            text += std::string("3 3") + line_end;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    const int c = 3 * pc + j, r = 3 * pr + i;
                    text += std::to_string(c) + ".50\t" + std::to_string(r) + "  " + std::to_string(c * r % 5) + line_end;
                }
        }
    return text;
}

// Comments, odd spacing, weights, continued lines, faces and CRLF endings:
// all of it must survive a save.
const char* const SQUARE_OBJ =
    "# a square patch\r\n"
    "mtllib none.mtl\r\n"
    "v 0 0 0 1.0   # corner\r\n"
    "v 1 0 0\r\nv 2 0 0\r\nv 3 0 0\r\n"
    "v 0 1 0\r\nv 1 1 1\r\nv 2 1 1\r\nv 3 1 0\r\n"
    "v  0 2 0\r\nv 1 2 1\r\nv 2 2 1\r\nv 3 2 0\r\n"
    "v 0 3 0\r\nv 1 3 0\r\nv 2 3 0\r\nv 3.000 3 0.0\r\n"
    "cstype bezier\r\ndeg 3 3\r\n"
    "surf 0 1 0 1 1 2 3 4 5 6 7 8 \\\r\n 9 10 11 12 13 14 15 16\r\n"
    "end\r\n"
    "f 1 2 3\r\n";

TEST(OpenedFileSave, UnchangedFileKeepsEveryByte) {
    const std::vector<std::pair<const char*, std::string>> files = {
        {"sheet.bpt", sheet_bpt("\n")}, {"sheet_crlf.bpt", sheet_bpt("\r\n") + "\r\n\r\n"}, {"square.obj", SQUARE_OBJ}};
    ScratchFolder folder;
    for (const auto& [name, text] : files) {
        const std::string path = folder.file(name);
        write_text(path, text);
        open_ok(path);
        save_ok();
        EXPECT_EQ(read_text(path), text) << name;
    }
}

TEST(OpenedFileSave, MovedPointRewritesItsLines) {
    ScratchFolder folder;
    // The sheet's centre is on four lines, one in each patch; the square's
    // corner is one v line shared by nothing else.
    struct Case {
        const char* name;
        std::string text;
        int32_t columns;
        int32_t point;               // in the joined mesh
        std::vector<int> lines;      // that must change
    };
    const std::vector<Case> cases = {
        {"sheet.bpt", sheet_bpt("\n"), 7, 3 * 7 + 3, {18, 32, 40, 54}},
        {"square.obj", SQUARE_OBJ, 4, 0, {3}},
    };
    for (const Case& c : cases) {
        const std::string path = folder.file(c.name);
        write_text(path, c.text);
        open_ok(path);
        ASSERT_EQ(surfaces[0].columns, c.columns) << c.name;
        const ControlPoint moved = {0.123456789f, -7.7f, 1e-3f, 1.0f};
        surfaces[0].control_points[c.point] = moved;
        save_ok();

        const std::string saved = read_text(path);
        EXPECT_EQ(changed_lines(c.text, saved), c.lines) << c.name;
        // Reopened, the point comes back bit for bit and the sheet still joins.
        open_ok(path);
        ASSERT_EQ(surface_count, 1) << c.name;
        const ControlPoint& back = surfaces[0].control_points[c.point];
        EXPECT_EQ(back.x, moved.x) << c.name;
        EXPECT_EQ(back.y, moved.y) << c.name;
        EXPECT_EQ(back.z, moved.z) << c.name;
    }
    // What stands after z on a v line (the weight, a comment) is kept.
    EXPECT_EQ(lines_of(read_text(folder.file("square.obj")))[2].substr(0, 2), "v ");
    EXPECT_NE(lines_of(read_text(folder.file("square.obj")))[2].find(" 1.0   # corner\r"), std::string::npos);
}

// A B-spline beside a Bezier surface is shown converted; moving the whole
// converted mesh moves every B-spline point by the same amount in the file.
TEST(OpenedFileSave, ConvertedBsplineTakesTheChangeBack) {
    std::string text;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) text += "v " + std::to_string(c) + " " + std::to_string(r) + " 0\n";
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) text += "v " + std::to_string(c + 10) + " " + std::to_string(r) + " " + std::to_string(c * r % 3) + "\n";
    text += "cstype bezier\ndeg 3 3\nsurf 0 1 0 1";
    for (int k = 1; k <= 16; ++k) text.append(" ").append(std::to_string(k));
    text += "\nend\ncstype bspline\nsurf 0 1 0 1";
    for (int k = 17; k <= 36; ++k) text.append(" ").append(std::to_string(k));
    text += "\nparm u 0 1 2 3 4 5 6 7\nparm v 0 1 2 3 4 5 6 7 8\nend\n";
    ScratchFolder folder;
    const std::string path = folder.file("mixed.obj");
    write_text(path, text);
    open_ok(path);
    ASSERT_EQ(surface_count, 2);
    Surface& converted = surfaces[1];
    ASSERT_EQ(converted.columns, 4);
    ASSERT_EQ(converted.rows, 7);
    for (int k = 0; k < converted.columns * converted.rows; ++k) {
        converted.control_points[k].x += 0.5f;   // 10 in the file
        converted.control_points[k].z -= 0.25f;  // -2.5 in the file
    }
    save_ok();

    const std::vector<std::string> before = lines_of(text), after = lines_of(read_text(path));
    ASSERT_EQ(before.size(), after.size());
    for (size_t k = 0; k < before.size(); ++k) {
        if (k < 16 || k >= 36) {
            EXPECT_EQ(after[k], before[k]) << "line " << k + 1;
            continue;
        }
        double x0, y0, z0, x1, y1, z1;
        ASSERT_EQ(std::sscanf(before[k].c_str(), "v %lf %lf %lf", &x0, &y0, &z0), 3);
        ASSERT_EQ(std::sscanf(after[k].c_str(), "v %lf %lf %lf", &x1, &y1, &z1), 3) << after[k];
        EXPECT_NEAR(x1 - x0, 10.0, 1e-5) << "line " << k + 1;
        EXPECT_NEAR(y1 - y0, 0.0, 1e-5) << "line " << k + 1;
        EXPECT_NEAR(z1 - z0, -2.5, 1e-5) << "line " << k + 1;
    }
}

// The way back from a Bezier change finds a B-spline change exactly when
// there is one, whatever its shape.
TEST(OpenedFileSave, BsplineChangeComesBackThroughItsBezierMesh) {
    const int32_t columns = 6, rows = 5;
    std::vector<double> change;
    for (int k = 0; k < columns * rows * 3; ++k) change.push_back(std::sin(k * 1.7) * 3.0);
    std::vector<double> bezier, back;
    bspline_to_bezier(&bezier, change, columns, rows, 3);
    ASSERT_EQ(bezier.size(), (size_t)bezier_count(columns) * bezier_count(rows) * 3);
    bezier_change_to_bspline(&back, bezier, columns, rows, 3);
    ASSERT_EQ(back.size(), change.size());
    for (size_t k = 0; k < change.size(); ++k) EXPECT_NEAR(back[k], change[k], 1e-12) << k;
}

TEST(OpenedFileSave, RefusesASetTheFileDidNotGive) {
    ScratchFolder folder;
    const std::string path = folder.file("sheet.bpt");
    write_text(path, sheet_bpt("\n"));
    open_ok(path);
    install_surfaces({{2, 2, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}}});
    int error_number = 0;
    EXPECT_EQ(save_opened_surface_file(&error_number), 0);
    EXPECT_EQ(error_number, EINVAL);
    EXPECT_EQ(read_text(path), sheet_bpt("\n"));
    release_surfaces();
}

}  // namespace
