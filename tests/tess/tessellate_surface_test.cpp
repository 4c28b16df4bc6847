/*
 * Runs tessellate_surface and its helpers on small walls and meshes made by the fixture. Results
 * are read from the patch records, the shared patch_grid and the fake rasterizer's record. The
 * cases cover the patch layout for the B-spline and Bezier readings, culling against four view
 * planes, the level of detail chosen from squared distance, the render state sent before drawing,
 * and the control-point crosses with the blinking picked point. Each case clears the record and
 * changes only the settings it varies, on top of TessFrame's start view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/camera.h"
#include "settings/view_settings.h"
#include "tess/control_point_crosses.h"
#include "tess/patch_grid.h"
#include "tess/tessellate_surface.h"
#include "tests/tess/tess_fixture.h"

namespace {

struct LayoutCase {
    int32_t columns, rows, bspline;
    int32_t patch_columns, patch_rows;
    int32_t last_column, last_row;  // of the last patch
};

TEST_F(TessFrame, PatchLayoutsOfBothReadings) {
    // The B-spline reading gives one patch per 4 x 4 window stepping by 1, so 7 x 5 points give 4
    // x 2 patches. Bezier windows step by 3, so 10 x 4 gives 3 x 1, 7 x 7 gives 2 x 2, and 5 or 6
    // points still give only one. Under 4 points in either direction gives none.
    const LayoutCase cases[] = {
        {4, 4, 1, 1, 1, 3, 3},  {7, 7, 1, 4, 4, 6, 6}, {7, 5, 1, 4, 2, 6, 4},
        {4, 4, 0, 1, 1, 3, 3},  {5, 5, 0, 1, 1, 3, 3}, {6, 6, 0, 1, 1, 3, 3},
        {7, 7, 0, 2, 2, 6, 6},  {10, 4, 0, 3, 1, 9, 3},
        {3, 9, 1, 0, 0, 0, 0},  {2, 2, 0, 0, 0, 0, 0},
    };
    view_settings.subdivision_level = 1;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " bspline " << c.bspline);
        view_settings.bspline = c.bspline;
        TestSurface mesh;
        make_wall(mesh, c.columns, c.rows, 3.0f, 1.0f);
        int32_t pc, pr;
        patch_layout(&pc, &pr, mesh.surface);
        EXPECT_EQ(pc, c.patch_columns);
        EXPECT_EQ(pr, c.patch_rows);
        rast_calls.clear();
        const int32_t drawn = tessellate_surface(mesh.surface, 0, 0, 1024, 1024, nullptr);
        if (pc == 0) {
            EXPECT_EQ(drawn, 0);
            EXPECT_TRUE(draw_calls_only().empty());
            continue;
        }
        // The last patch reads up to column and row 6 for 7 x 7 in either reading, so both layouts
        // end on the last control point.
        const Patch& last = mesh.patches[pc * pr - 1];
        EXPECT_EQ(last.last_column, c.last_column);
        EXPECT_EQ(last.last_row, c.last_row);
        // Unused records after the layout are not touched.
        for (size_t k = pc * pr; k < mesh.patches.size(); ++k)
            EXPECT_EQ(mesh.patches[k].subdivisions, 0);
        // The texture rectangle is spread over the patches: the last one
        // starts one patch step short of 1024.
        EXPECT_NEAR(patch_grid[0].s0 / patch_grid[0].oow, 1024.0f - 1024.0f / pc, 0.01f);
        // s0 and t0 are stored multiplied by oow, so dividing recovers the texture coordinate.
        // With pc = 4, the last patch starts at 1024 - 256 = 768.
        EXPECT_NEAR(patch_grid[0].t0 / patch_grid[0].oow, 1024.0f - 1024.0f / pr, 0.01f);
    }
}

struct CullCase {
    const char* name;
    float x, y, z;  // centre of a small 4 x 4 wall, surface coordinates (eye at 0, 0, 1)
    bool drawn;
};

TEST_F(TessFrame, PatchesAreCulledByTheirCornersAgainstFourPlanes) {
    // A wall 3 ahead is drawn. Walls behind, 10 to a side or well above or below the eye are
    // culled. The last wall spans x from -3.1 to -1.0 at y 1.5; only its right corner column lies
    // inside the left plane, and that is enough to keep the patch.
    const CullCase cases[] = {
        {"ahead", 0, 3, 1, true},
        {"behind", 0, -3, 1, false},
        {"far left", -10, 3, 1, false},
        {"far right", 10, 3, 1, false},
        {"far below", 0, 1, -8, false},
        {"far above", 0, 1, 10, false},
        {"one corner column inside", -2.1f, 1.5f, 1, true},
    };
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface mesh;
        make_surface(mesh, 4, 4, [&](int32_t col, int32_t row) {
            return ControlPoint{c.x - 1 + col * 0.7f, c.y, c.z - 1 + row * 0.7f, 1};
        });
        rast_calls.clear();
        tessellate_surface(mesh.surface, 0, 0, 1024, 1024, nullptr);
        // A culled patch keeps subdivisions 0, which is how drawn and culled patches are told
        // apart.
        EXPECT_EQ(mesh.patches[0].subdivisions != 0, c.drawn);
        if (!c.drawn) {
            EXPECT_TRUE(draw_calls_only().empty());
        }
    }
}

// The planes lie 40 degrees right and left of the view and 50 degrees above
// and below it: a small patch 5 degrees inside one is drawn, 5 degrees
// outside it is culled.
TEST_F(TessFrame, CullingPlanesLie40DegreesAsideAnd50DegreesUpAndDown) {
    struct Case {
        const char* name;
        float right, up;  // the direction off the view, in surface axes x and z
        float degrees;
        bool drawn;
    };
    const Case cases[] = {
        {"right 35", 1, 0, 35, true}, {"right 45", 1, 0, 45, false},
        {"left 35", -1, 0, 35, true}, {"left 45", -1, 0, 45, false},
        {"up 45", 0, 1, 45, true},    {"up 55", 0, 1, 55, false},
        {"down 45", 0, -1, 45, true}, {"down 55", 0, -1, 55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The planes are tested against the corners in surface coordinates,
        // eye at (0, 0, 1): the patch is a tiny square 5 units off that way.
        const float a = c.degrees * 3.14159265f / 180.0f, distance = 5.0f, half = 0.005f;
        const float x = c.right * distance * std::sin(a), z = 1.0f + c.up * distance * std::sin(a);
        const float y = distance * std::cos(a);
        TestSurface mesh;
        make_surface(mesh, 4, 4, [&](int32_t col, int32_t row) {
            return ControlPoint{x + (col - 1.5f) * half, y, z + (row - 1.5f) * half, 1};
        });
        rast_calls.clear();
        tessellate_surface(mesh.surface, 0, 0, 1024, 1024, nullptr);
        EXPECT_EQ(mesh.patches[0].subdivisions != 0, c.drawn);
    }
}

struct LevelCase {
    const char* name;
    int32_t dynamic_lod, bspline, level;
    float distance;
    int32_t n;
};

TEST_F(TessFrame, LevelOfDetailByDistanceOrFixedLevel) {
    // The dynamic level falls with distance, up to 20. Bezier patches reach a level at three times
    // the B-spline distance: 10 at 6 against 10 at 2. A static level is used as given for
    // B-splines and tripled for Bezier (7 gives 20 after the cap, 1 gives 3). 99 is cut to 20 and
    // 0 is raised to 1.
    const LevelCase cases[] = {
        {"near b-spline", 1, 1, 6, 0.5f, 20},
        {"b-spline at 2", 1, 1, 6, 2.0f, 10},
        {"b-spline at 10.5", 1, 1, 6, 10.5f, 1},
        {"far b-spline", 1, 1, 6, 100.0f, 1},
        {"bezier at 2", 1, 0, 6, 2.0f, 20},
        {"bezier at 6", 1, 0, 6, 6.0f, 10},
        {"eye on the centre", 1, 1, 6, 0.0f, 20},
        {"eye on the centre, bezier", 1, 0, 6, 0.0f, 20},
        {"static 7", 0, 1, 7, 1.0f, 7},
        {"static 7 bezier", 0, 0, 7, 1.0f, 20},
        {"static 1", 0, 1, 1, 1.0f, 1},
        {"static 1 bezier", 0, 0, 1, 1.0f, 3},
        {"static out of range", 0, 1, 99, 1.0f, 20},
        {"static zero", 0, 1, 0, 1.0f, 1},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        view_settings.dynamic_lod = c.dynamic_lod;
        view_settings.bspline = c.bspline;
        view_settings.subdivision_level = c.level;
        // patch_subdivisions takes the squared distance, so the case's distance is squared here.
        const int32_t n = patch_subdivisions(c.distance * c.distance);
        // fast_inverse_sqrt errs low by up to 0.18 %, which can lose one step
        // exactly on a boundary.
        EXPECT_TRUE(n == c.n || n == c.n - 1) << n;
    }
}

TEST_F(TessFrame, EyeOnAPatchCentreGivesTheFinestLevel) {
    // The corners of the patch straddle the eye at (0, 0, 1): squared distance 0.
    view_settings.dynamic_lod = 1;
    TestSurface mesh;
    make_surface(mesh, 4, 4, [](int32_t c, int32_t r) {
        return ControlPoint{-1.5f + c, 1.0f + r * 0.5f, 1.0f - 1.5f + r, 1};
    });
    // corners: (-1.5, 1, -0.5), (1.5, 1, -0.5), (-1.5, 2.5, 2.5), (1.5, 2.5, 2.5):
    // average (0, 1.75, 1); move the eye there.
    camera.position = {0, 1.75f * 20, 10, 0};
    // The transform must be rebuilt after moving the camera. World y 35 is surface y 1.75 at scale
    // 20, and world z 10 stays at surface z 1.
    build_frame_transform();
    tessellate_surface(mesh.surface, 0, 0, 1024, 1024, nullptr);
    EXPECT_EQ(mesh.patches[0].subdivisions, MAX_SUBDIVISIONS);
}

TEST_F(TessFrame, SurfaceRenderStateOfEachSetting) {
    struct StateCase {
        int32_t environment_map, specular;
        std::vector<std::vector<int64_t>> tex_combine;
        int64_t color_function;
    };
    // The expected calls are indexed from the start of the record, so any other call before them
    // would shift every later check. Turning on the environment map and specular adds a second
    // texture combine and changes the colour function from 3 to 5.
    const StateCase cases[] = {
        {0, 0, {{0, 1, 0, 1, 0, 0, 0}}, 3},
        {1, 1, {{1, 1, 0, 1, 0, 0, 0}, {0, 7, 2, 1, 8, 0, 0}}, 5},
    };
    TestSurface mesh;
    make_wall(mesh, 4, 4, 3.0f, 1.0f);
    for (const StateCase& c : cases) {
        view_settings.environment_map = c.environment_map;
        view_settings.specular = c.specular;
        rast_calls.clear();
        tessellate_surface(mesh.surface, 0, 0, 1024, 1024, nullptr);
        std::vector<std::vector<int64_t>> tex;
        for (const RastCall& call : calls_named("rastTexCombine")) tex.push_back(call.args);
        EXPECT_EQ(tex, c.tex_combine);
#if RIPLA_GEN == 2
        // Generation 2 sends hints with 0x10 only when the environment map is on. Generation 3
        // sends a vertex layout with offset 40 and mode 1 in that case, and 0 and 0 otherwise.
        EXPECT_EQ(rast_calls[c.tex_combine.size()].name, "rastHints");
        EXPECT_EQ(rast_calls[c.tex_combine.size()].args,
                  (std::vector<int64_t>{0, c.environment_map ? 0x10 : 0}));
#else
        EXPECT_EQ(rast_calls[c.tex_combine.size()].name, "rastVertexLayout");
        EXPECT_EQ(rast_calls[c.tex_combine.size()].args,
                  (std::vector<int64_t>{0x41, c.environment_map ? 40 : 0, c.environment_map}));
#endif
        const size_t at = c.tex_combine.size() + 1;
        EXPECT_EQ(rast_calls[at].args, (std::vector<int64_t>{c.color_function, 1, 0, 1, 0}));
        EXPECT_EQ(rast_calls[at + 1].name, "rastAlphaCombine");
        EXPECT_EQ(rast_calls[at + 1].args, (std::vector<int64_t>{1, 0, 0, 2, 0}));
        EXPECT_EQ(rast_calls[at + 2].name, "rastAlphaBlendFunction");
        EXPECT_EQ(rast_calls[at + 2].args, (std::vector<int64_t>{4, 0, 0, 0}));
    }
}

struct CrossCase {
    const char* name;
    int32_t selected;  // index of the picked point; -1 none, -2 another surface's
    uint32_t time_ms;
    uint32_t selected_colour;
};

TEST_F(TessFrame, ControlPointsAreRedCrossesAndThePickedOneBlinks) {
    // Time 4 and time 8 fall on opposite blink phases, so the picked point is coloured
    // SELECTED_POINT_COLOR at 4 only. A point from another surface never matches, so every cross
    // keeps the normal colour.
    const CrossCase cases[] = {
        {"none", -1, 4, CONTROL_POINT_COLOR},
        {"picked, blink bit set", 5, 4, SELECTED_POINT_COLOR},
        {"picked, blink bit clear", 5, 8, CONTROL_POINT_COLOR},
        {"another surface's point", -2, 4, CONTROL_POINT_COLOR},
    };
    view_settings.show_control_points = 1;
    TestSurface mesh, other;
    make_wall(mesh, 3, 3, 3.0f, 1.0f);  // too small for a patch: crosses only
    make_wall(other, 3, 3, 3.0f, 1.0f);
    for (const CrossCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ControlPoint* selected = c.selected >= 0   ? &mesh.points[c.selected]
                                       : c.selected == -2 ? &other.points[0]
                                                          : nullptr;
        fake_time_ms = c.time_ms;
        rast_calls.clear();
        EXPECT_EQ(tessellate_surface(mesh.surface, 0, 0, 1024, 1024, selected), 0);
        const std::vector<RastCall> colours = calls_named("rastConstantColorValue");
        // Nine points give nine colour settings, one before each cross, and 18 lines, two arms per
        // cross.
        ASSERT_EQ(colours.size(), 9u);
        for (int32_t k = 0; k < 9; ++k)
            EXPECT_EQ(colours[k].args[0],
                      k == c.selected ? c.selected_colour : CONTROL_POINT_COLOR);
        const std::vector<RastCall> lines = calls_named("rastDrawLine");
        ASSERT_EQ(lines.size(), 18u);
        // Diagonal arms of half-size 500 oow: (x + k, y + k) to (x - k, y - k) first.
        const ScreenVertex& a = lines[0].vertices[0];
        const ScreenVertex& b = lines[0].vertices[1];
        // The arm half-size is CROSS_SIZE times oow, so crosses shrink with distance. The second
        // arm starts at (x - k, y + k), mirroring the first.
        const float k = CROSS_SIZE * a.oow;
        EXPECT_NEAR(a.x - b.x, 2 * k, 1e-3f);
        EXPECT_NEAR(a.y - b.y, 2 * k, 1e-3f);
        const ScreenVertex& c2 = lines[1].vertices[0];
        EXPECT_NEAR(c2.x - a.x, -2 * k, 1e-3f);
        EXPECT_NEAR(c2.y - a.y, 0, 1e-3f);
    }
}

}  // namespace
