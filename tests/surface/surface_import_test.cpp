// Opening .bpt and OBJ files: what the readers accept, how patches join into
// meshes, and what they refuse. Fixtures are built from a function of the
// grid position, so every joined point can be checked against it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "surface/surface.h"
#include "surface/surface_source.h"
#include "surface/patch.h"
#include "test_files.h"

namespace {

using Patch16 = std::array<std::array<float, 3>, 16>;  // row by row
using GridPoint = std::function<std::array<float, 3>(int, int)>;  // (column, row)

// The start world scale the importer divides by.
constexpr float SX = 20.0f, SY = 20.0f, SZ = 10.0f;

// Distinct, exactly printable values everywhere on a 7 x 7 grid.
std::array<float, 3> sheet_point(int c, int r) {
    return {c * 1.5f, r * 2.0f + c * 0.25f, (float)((c - 3) * (r - 2))};
}

Patch16 block(const GridPoint& point, int first_column, int first_row) {
    Patch16 patch;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) patch[i * 4 + j] = point(first_column + j, first_row + i);
    return patch;
}

// A quarter turn keeps the side the patch faces; a transpose mirrors it.
Patch16 turned(const Patch16& p, int turns) {
    Patch16 out = p;
    for (int t = 0; t < turns; ++t) {
        Patch16 next;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) next[i * 4 + j] = out[(3 - j) * 4 + i];
        out = next;
    }
    return out;
}

Patch16 transposed(const Patch16& p) {
    Patch16 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i * 4 + j] = p[j * 4 + i];
    return out;
}

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", (double)v);
    return text;
}

std::string bpt(const std::vector<Patch16>& patches) {
    std::string text = std::to_string(patches.size()) + "\n";
    for (const Patch16& patch : patches) {
        text += "3 3\n";
        for (const auto& p : patch) text += number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + "\n";
    }
    return text;
}

// v lines for a columns x rows grid, row by row.
std::string obj_vertices(const GridPoint& point, int columns, int rows) {
    std::string text;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const auto p = point(c, r);
            text += "v " + number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + "\n";
        }
    return text;
}

// " first ... last", counting down when last < first.
std::string index_list(int first, int last) {
    std::string text;
    for (int k = first;; k += last < first ? -1 : 1) {
        text += ' ';
        text += std::to_string(k);
        if (k == last) return text;
    }
}

int open_text(SurfaceLoadError* error, const ScratchFolder& folder, const char* name, const std::string& text) {
    const std::string path = folder.file(name);
    write_text(path, text);
    return open_surface_file(error, path.c_str());
}

// Surface s is columns x rows and holds point(c, r) divided by the scale,
// every point bit for bit.
void expect_mesh(int s, int columns, int rows, const GridPoint& point) {
    ASSERT_LT(s, surface_count);
    const Surface& surface = surfaces[s];
    ASSERT_EQ(surface.columns, columns);
    ASSERT_EQ(surface.rows, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const ControlPoint& got = surface.control_points[r * columns + c];
            const auto want = point(c, r);
            EXPECT_EQ(got.x, (float)((double)want[0] / SX)) << "column " << c << " row " << r;
            EXPECT_EQ(got.y, (float)((double)want[1] / SY)) << "column " << c << " row " << r;
            EXPECT_EQ(got.z, (float)((double)want[2] / SZ)) << "column " << c << " row " << r;
            EXPECT_EQ(got.w, 1.0f);
        }
    ASSERT_NE(surface.patches, nullptr);
    EXPECT_EQ(surface.patches[0].control_points, surface.control_points);
}

TEST(SurfaceImport, OnePatch) {
    ScratchFolder folder;
    SurfaceLoadError error;
    ASSERT_EQ(open_text(&error, folder, "one.bpt", bpt({block(sheet_point, 0, 0)})), 1) << error.message;
    EXPECT_EQ(surface_source.format, SURFACE_FORMAT_BPT);
    EXPECT_EQ(surface_source.bezier, 1);
    EXPECT_STREQ(surface_source.notice, "");
    ASSERT_EQ(surface_count, 1);
    expect_mesh(0, 4, 4, sheet_point);
}

// A 2 x 2 sheet given with three of its patches turned joins into one 7 x 7
// mesh in the first patch's orientation.
TEST(SurfaceImport, SheetJoinsIntoOneMesh) {
    ScratchFolder folder;
    SurfaceLoadError error;
    const std::vector<Patch16> patches = {block(sheet_point, 0, 0), turned(block(sheet_point, 3, 0), 1),
                                          turned(block(sheet_point, 0, 3), 2), turned(block(sheet_point, 3, 3), 3)};
    ASSERT_EQ(open_text(&error, folder, "sheet.bpt", bpt(patches)), 1) << error.message;
    ASSERT_EQ(surface_count, 1);
    expect_mesh(0, 7, 7, sheet_point);
    EXPECT_NE(surfaces[0].patches, nullptr);
}

// What does not line up stays apart: a mirrored neighbour (joining it would
// turn its back to the viewer), an edge shared only at a pole, a neighbour
// one coordinate off.
TEST(SurfaceImport, WhatDoesNotJoin) {
    const GridPoint pole = [](int c, int r) -> std::array<float, 3> {
        return {r == 3 ? 0.0f : c - 3.0f, r == 3 ? 0.0f : 3.0f - r, 1.0f};  // row 3 collapsed to one point
    };
    const GridPoint other_pole = [](int c, int r) -> std::array<float, 3> {
        return {r == 3 ? 0.0f : 3.0f - c, r == 3 ? 0.0f : r - 3.0f, 1.0f};
    };
    Patch16 off = block(sheet_point, 3, 0);
    off[0][2] += 0.5f;
    struct Case {
        const char* name;
        std::vector<Patch16> patches;
    };
    const std::vector<Case> cases = {
        {"mirrored", {block(sheet_point, 0, 0), transposed(block(sheet_point, 3, 0))}},
        {"pole", {block(pole, 0, 0), turned(block(other_pole, 0, 0), 2)}},
        {"one point off", {block(sheet_point, 0, 0), off}},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SurfaceLoadError error;
        ASSERT_EQ(open_text(&error, folder, "apart.bpt", bpt(c.patches)), 1) << c.name << ": " << error.message;
        EXPECT_EQ(surface_count, 2) << c.name;
    }
}

// Four patches around a square tube: one 13 x 4 strip whose last column is
// its first.
TEST(SurfaceImport, RingJoinsIntoOneStrip) {
    const GridPoint tube = [](int c, int r) -> std::array<float, 3> {
        const int k = c % 12;  // 12 points around, 3 per side
        const int side = k / 3, step = k % 3;
        const float along = -1.5f + step;
        const float xy[4][2] = {{along, -1.5f}, {1.5f, along}, {-along, 1.5f}, {-1.5f, -along}};
        return {xy[side][0], xy[side][1], (float)r};
    };
    std::vector<Patch16> patches;
    for (int k = 0; k < 4; ++k) patches.push_back(block(tube, 3 * k, 0));
    ScratchFolder folder;
    SurfaceLoadError error;
    ASSERT_EQ(open_text(&error, folder, "ring.bpt", bpt(patches)), 1) << error.message;
    ASSERT_EQ(surface_count, 1);
    expect_mesh(0, 13, 4, tube);
}

// Two Bezier segments along u, vertices named by negative numbers, faces
// passed over with one notice.
TEST(SurfaceImport, ObjMultiSegmentBezier) {
    const GridPoint point = [](int c, int r) -> std::array<float, 3> { return {(float)c, r * 0.5f, c * 0.25f - r}; };
    const std::string indices = index_list(-28, -1);
    const std::string text = "# two segments\nmtllib none.mtl\no sheet\n" + obj_vertices(point, 7, 4) +
                             "vt 0 0\nvn 0 0 1\ng sheet\ns 1\nusemtl none\ncstype bezier\ndeg 3 3\n"
                             "surf 0 2 0 1" + indices + "\nparm u 0 1 2\nparm v 0 1\nend\n"
                             "f 1 2 3\nf 2 3 4\nf -1 -2 -3\n";
    ScratchFolder folder;
    SurfaceLoadError error;
    ASSERT_EQ(open_text(&error, folder, "multi.obj", text), 1) << error.message;
    EXPECT_EQ(surface_source.format, SURFACE_FORMAT_OBJ);
    EXPECT_EQ(surface_source.bezier, 1);
    EXPECT_STREQ(surface_source.notice, "3 polygon faces (f lines) passed over");
    ASSERT_EQ(surface_count, 1);
    expect_mesh(0, 7, 4, point);
}

// A uniform B-spline surface keeps its mesh and starts in the B-spline
// reading; the index list goes on over a continued line.
TEST(SurfaceImport, ObjBspline) {
    const GridPoint point = [](int c, int r) -> std::array<float, 3> { return {(float)c, (float)r, (float)(c * r % 3)}; };
    std::string text = obj_vertices(point, 5, 4) + "cstype bspline\ndeg 3 3\nsurf 3 5 3 4";
    for (int k = 1; k <= 20; ++k) text += (k == 11 ? " \\\n" : " ") + std::to_string(k);
    text += "\nparm u 0 1 2 3 4 5 6 7 8\nparm v 0 1 2 3 4 5 6 7\nend\n";
    ScratchFolder folder;
    SurfaceLoadError error;
    ASSERT_EQ(open_text(&error, folder, "spline.obj", text), 1) << error.message;
    EXPECT_EQ(surface_source.bezier, 0);
    ASSERT_EQ(surface_count, 1);
    expect_mesh(0, 5, 4, point);
}

// Beside a Bezier surface a B-spline is shown as its Bezier mesh: a B-spline
// of evenly spaced points is the same plane, its Bezier points a third of a
// spacing apart.
TEST(SurfaceImport, ObjMixedConvertsBsplines) {
    const GridPoint spline = [](int c, int r) -> std::array<float, 3> { return {(float)c * 3, (float)r * 3, 6.0f}; };
    const GridPoint bezier_of_it = [](int c, int r) -> std::array<float, 3> { return {3.0f + c, 3.0f + r, 6.0f}; };
    std::string text = obj_vertices(sheet_point, 4, 4) + obj_vertices(spline, 5, 4) +
                       "cstype bezier\ndeg 3 3\nsurf 0 1 0 1";
    text += index_list(1, 16) + "\nend\ncstype bspline\nsurf 0 1 0 1" + index_list(17, 36);
    text += "\nparm u 0 1 2 3 4 5 6 7 8\nparm v 0 1 2 3 4 5 6 7\nend\n";
    ScratchFolder folder;
    SurfaceLoadError error;
    ASSERT_EQ(open_text(&error, folder, "mixed.obj", text), 1) << error.message;
    EXPECT_EQ(surface_source.bezier, 1);
    EXPECT_NE(std::string(surface_source.notice).find("1 B-spline surface shown as Bezier"), std::string::npos)
        << surface_source.notice;
    ASSERT_EQ(surface_count, 2);
    expect_mesh(0, 4, 4, sheet_point);
    expect_mesh(1, 7, 4, bezier_of_it);
}

std::string patch_lines(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += std::to_string(k) + " 0 0\n";
    return text;
}

std::string obj_square(const std::string& cstype, const std::string& deg, const std::string& surf,
                       const std::string& after = "end\n") {
    return obj_vertices(sheet_point, 4, 4) + cstype + "\n" + deg + "\n" + surf + "\n" + after;
}

const std::string SIXTEEN = index_list(1, 16);

// Each refusal names the line and what was wrong, and leaves the shown set
// and its source as they were.
TEST(SurfaceImport, Refusals) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        int32_t line;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"bpt bad degree", "a.bpt", "2\n3 3\n" + patch_lines(16) + "2 3\n" + patch_lines(9), 19,
         "patch 2: degree 2 3, only 3 3 is drawn"},
        {"bpt truncated", "a.bpt", "1\n3 3\n" + patch_lines(7), 9, "ends in patch 1 after 7 of its 16 points"},
        {"bpt count above the patches", "a.bpt", "2\n3 3\n" + patch_lines(16), 18, "ends before patch 2 of 2"},
        {"bpt count below the patches", "a.bpt", "1\n3 3\n" + patch_lines(16) + "3 3\n" + patch_lines(16),
         19, "expected the end of the file after 1 patches"},
        {"bpt junk in a point", "a.bpt", "1\n3 3\n" + patch_lines(4) + "1 2 x\n" + patch_lines(11), 7,
         "patch 1, point 5: expected three numbers"},
        {"bpt count not a number", "a.bpt", "many\n3 3\n", 1, "expected the number of patches"},
        {"obj rational", "a.obj", obj_square("cstype rat bezier", "deg 3 3", "surf 0 1 0 1" + SIXTEEN), 17,
         "rational surfaces are not drawn"},
        {"obj other type", "a.obj", obj_square("cstype cardinal", "deg 3 3", "surf 0 1 0 1" + SIXTEEN), 17,
         "only cstype bezier and bspline"},
        {"obj bad degree", "a.obj", obj_square("cstype bezier", "deg 2 2", "surf 0 1 0 1" + SIXTEEN), 18,
         "deg 2 2: only deg 3 3 is drawn"},
        {"obj index out of range", "a.obj", obj_square("cstype bezier", "deg 3 3", "surf 0 1 0 1" + index_list(1, 15) + " 17"),
         19, "vertex 17 out of range"},
        {"obj index zero", "a.obj", obj_square("cstype bezier", "deg 3 3", "surf 0 1 0 1 0" + SIXTEEN), 19,
         "expected a vertex number"},
        {"obj negative index too far", "a.obj", obj_square("cstype bezier", "deg 3 3", "surf 0 1 0 1 -17" + SIXTEEN),
         19, "vertex -17 reaches before the first v line"},
        {"obj no end", "a.obj", obj_square("cstype bezier", "deg 3 3", "surf 0 1 0 1" + SIXTEEN, ""), 19,
         "ends inside the surf on line 19"},
        {"obj counts and parm lines disagree", "a.obj",
         obj_square("cstype bezier", "deg 3 3", "surf 0 1 0 1" + SIXTEEN, "parm u 0 1 2\nend\n"), 19,
         "surf has 16 control points"},
        {"obj knots not uniform", "a.obj",
         obj_square("cstype bspline", "deg 3 3", "surf 0 1 0 1" + SIXTEEN,
                    "parm u 0 0 0 0 1 1 1 1\nparm v 0 1 2 3 4 5 6 7\nend\n"),
         20, "parm u: knots not evenly spaced"},
        {"obj vertex short", "a.obj", "v 1 2\n", 1, "expected v x y z"},
        {"obj faces only", "a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 0, "no free-form surface"},
        {"ripla truncated", "a.txt", "B-Spline Surface\n1\n2 2\n0 0 0\n1 0 0\n", 5,
         "ends in surface 1 after 2 of its 4 points"},
        {"unknown format", "a.dat", "hello\n", 0, "not a Ripla surface file"},
    };

    ScratchFolder folder;
    SurfaceLoadError error;
    ASSERT_EQ(open_text(&error, folder, "before.bpt", bpt({block(sheet_point, 0, 0)})), 1);
    const Surface* before = surfaces;
    const std::string before_path = surface_source.path;
    for (const Case& c : cases) {
        SurfaceLoadError error = {-1, -1, "x"};
        EXPECT_EQ(open_text(&error, folder, c.file, c.text), 0) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name << ": " << error.message;
        EXPECT_EQ(error.error_number, 0) << c.name;
        EXPECT_NE(std::string(error.message).find(c.says), std::string::npos) << c.name << ": " << error.message;
        EXPECT_EQ(surfaces, before) << c.name;
        EXPECT_EQ(surface_source.path, before_path) << c.name;
    }

    SurfaceLoadError missing;
    EXPECT_EQ(open_surface_file(&missing, folder.file("missing.bpt").c_str()), 0);
    EXPECT_EQ(missing.error_number, ENOENT);
    EXPECT_EQ(surfaces, before);

    // What is not a regular file is refused at once: a pipe with no writer
    // would block the open, a device would be read forever.
    const std::string pipe = folder.file("pipe.bpt");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char* path;
        int error_number;
        const char* says;
    } not_files[] = {
        {pipe.c_str(), EINVAL, "not a regular file"},
        {"/dev/zero", EINVAL, "not a regular file"},
        {folder.path.c_str(), EISDIR, "directory"},
    };
    for (const auto& c : not_files) {
        SurfaceLoadError error;
        EXPECT_EQ(open_surface_file(&error, c.path), 0) << c.path;
        EXPECT_EQ(error.error_number, c.error_number) << c.path;
        EXPECT_NE(std::string(error.message).find(c.says), std::string::npos) << c.path << ": " << error.message;
        EXPECT_EQ(surfaces, before) << c.path;
    }
}

}  // namespace
