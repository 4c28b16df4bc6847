#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/camera.h"
#include "geom/shading.h"
#include "geom/vertex_batch.h"
#include "settings/view_settings.h"
#include "tess/patch_grid.h"
#include "tess/tessellate_direct.h"
#include "tess/tessellate_forward.h"
#include "tests/tess/tess_fixture.h"

namespace {

using Tessellator = int32_t (*)(Patch&, float, float, float, float);

class Tessellators : public TessFrame {
protected:
    TestSurface mesh;

    // A bumpy 4 x 4 block in front of the eye.
    void make_bumpy() {
        make_surface(mesh, 4, 4, [](int32_t c, int32_t r) {
            return ControlPoint{-1.0f + 0.6f * c, 3.0f + 0.3f * r + 0.1f * (c % 2),
                                0.2f + 0.5f * r + 0.15f * ((c * r) % 3), 1};
        });
    }

    Patch& first_patch(int32_t n) {
        Patch& p = mesh.patches[0];
        p.last_column = 3;
        p.last_row = 3;
        p.subdivisions = n;
        return p;
    }

    std::vector<ScreenVertex> grid(Tessellator tessellate, int32_t n) {
        tessellate(first_patch(n), 0, 0, 256, 256);
        return {patch_grid, patch_grid + (n + 1) * (n + 1)};
    }
};

ScreenVertex projected(const ControlPoint& p) {
    set_vertex_transform(frame_transform);
    begin_vertex_batch();
    ScreenVertex v{};
    transform_vertex(v, Vector{p.x, p.y, p.z, 1});
    end_vertex_batch();
    return v;
}

TEST_F(Tessellators, BezierWithOneStepGivesTheCornerPointsAndTheirNormals) {
    make_bumpy();
    view_settings.bspline = 0;
    std::vector<ScreenVertex> g = grid(tessellate_patch_direct, 1);
    // Grid (i, j) at u = i (columns), v = j (rows).
    const int32_t corner_index[4] = {0, 12, 3, 15};
    for (int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const ScreenVertex expected = projected(mesh.points[corner_index[k]]);
        EXPECT_EQ(g[k].x, expected.x);
        EXPECT_EQ(g[k].y, expected.y);
        EXPECT_EQ(g[k].oow, expected.oow);
        ScreenVertex shaded = expected;
        Vector n = mesh.normals[corner_index[k]];
        vector_normalize_fast(n);
        shade_vertex(shaded, n);
        EXPECT_EQ(g[k].r, shaded.r);
    }
}

TEST_F(Tessellators, BsplineCornerIsTheWeightedAverageOfNinePoints) {
    make_bumpy();
    std::vector<ScreenVertex> g = grid(tessellate_patch_direct, 3);
    const float weight[3] = {1, 4, 1};
    ControlPoint sum{0, 0, 0, 1};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            const ControlPoint& p = mesh.points[r * 4 + c];
            sum.x += weight[r] * weight[c] * p.x / 36;
            sum.y += weight[r] * weight[c] * p.y / 36;
            sum.z += weight[r] * weight[c] * p.z / 36;
        }
    const ScreenVertex expected = projected(sum);
    EXPECT_NEAR(g[0].x, expected.x, 1e-3f);
    EXPECT_NEAR(g[0].y, expected.y, 1e-3f);
    EXPECT_NEAR(g[0].oow, expected.oow, 1e-6f);
}

// Forward differencing always reads the patch as a B-spline patch with
// control normals: with the Bezier reading or polygon normals selected it
// still gives direct evaluation's B-spline grid with control normals.
TEST_F(Tessellators, ForwardDifferencingIsTheBsplineWithControlNormalsWhateverTheSettings) {
    make_bumpy();
    view_settings.specular = 1;
    view_settings.environment_map = 1;
    struct Setting {
        int32_t bspline, control_normals;
    };
    for (int32_t n : {1, 6, 20}) {
        view_settings.bspline = 1;
        view_settings.use_control_normals = 1;
        const std::vector<ScreenVertex> direct = grid(tessellate_patch_direct, n);
        for (const Setting setting : {Setting{1, 1}, Setting{0, 1}, Setting{1, 0}, Setting{0, 0}}) {
            SCOPED_TRACE(testing::Message() << "bspline " << setting.bspline << ", control normals "
                                            << setting.control_normals << ", n " << n);
            view_settings.bspline = setting.bspline;
            view_settings.use_control_normals = setting.control_normals;
            const std::vector<ScreenVertex> forward = grid(tessellate_patch_forward, n);
            for (size_t k = 0; k < direct.size(); ++k) {
                SCOPED_TRACE(k);
                const ScreenVertex& a = direct[k];
                const ScreenVertex& b = forward[k];
                EXPECT_NEAR(a.x, b.x, 0.02f);
                EXPECT_NEAR(a.y, b.y, 0.02f);
                EXPECT_NEAR(a.oow, b.oow, 1e-5f);
                EXPECT_NEAR(a.r, b.r, 0.5f);
                EXPECT_NEAR(a.a, b.a, 0.5f);
                EXPECT_NEAR(a.s0, b.s0, 1e-3f);
                EXPECT_NEAR(a.s1, b.s1, 1e-2f);
                EXPECT_EQ(a.outcode, b.outcode);
            }
        }
    }
}

TEST_F(Tessellators, TextureCoordinatesStepAcrossTheGrid) {
    make_bumpy();
    for (Tessellator t : {tessellate_patch_direct, tessellate_patch_forward}) {
        t(first_patch(4), 0, 512, 256, 768);
        for (int32_t i = 0; i <= 4; ++i)
            for (int32_t j = 0; j <= 4; ++j) {
                const ScreenVertex& v = patch_grid[i * 5 + j];
                EXPECT_NEAR(v.s0 / v.oow, 64.0f * i, 1e-3f);
                EXPECT_NEAR(v.t0 / v.oow, 512.0f + 64.0f * j, 1e-3f);
            }
    }
}

struct NormalCase {
    const char* name;
    int32_t bspline;
    bool degenerate;  // all 16 points equal: zero normals
};

TEST_F(Tessellators, PolyNormalsFollowTheSurfaceAndVanishOnAPoint) {
    // Wall facing the eye: Pu along +x, Pv along +z, so Pu x Pv points at -y,
    // straight at a light from -y: full diffuse.
    const NormalCase cases[] = {
        {"bspline wall", 1, false},
        {"bezier wall", 0, false},
        {"bspline point", 1, true},
    };
    view_settings.use_control_normals = 0;
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.name);
        view_settings.bspline = c.bspline;
        if (c.degenerate)
            make_surface(mesh, 4, 4, [](int32_t, int32_t) { return ControlPoint{0, 3, 1, 1}; });
        else
            make_wall(mesh, 4, 4, 3.0f, 1.0f);
        light_vector = Vector{0, -1, 0, 0};
        build_frame_transform();
        std::vector<ScreenVertex> g = grid(tessellate_patch_direct, 5);
        const float expected = c.degenerate ? SHADE_BASE : SHADE_BASE + SHADE_DIFFUSE;
        for (const ScreenVertex& v : g) EXPECT_NEAR(v.r, expected, 0.5f);
    }
}

// A white line per vertex, before the triangles, from the vertex a quarter
// surface unit along the normal. On a wall 3 units ahead (60 world units,
// the scale being 20) that faces the eye, the tip lies 5 world units nearer:
// its screen offset from the centre grows by 60 / 55. With environment
// mapping on, both ends carry the vertex's environment coordinates.
TEST_F(Tessellators, DrawnNormalsComeFirstAndReachAQuarterUnitTowardTheEye) {
    make_wall(mesh, 4, 4, 3.0f, 1.0f);
    view_settings.draw_normals = 1;
    view_settings.environment_map = 1;
    for (const int32_t control_normals : {1, 0})
    for (Tessellator t : {tessellate_patch_direct, tessellate_patch_forward}) {
        SCOPED_TRACE(control_normals);
        view_settings.use_control_normals = control_normals;
        rast_calls.clear();
        t(first_patch(2), 0, 0, 256, 256);
        std::vector<RastCall> draws = draw_calls_only();
        ASSERT_GE(draws.size(), 9u);
        for (int32_t k = 0; k < 9; ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(draws[k].name, "rastDrawLine");
            const ScreenVertex& base = draws[k].vertices[0];
            const ScreenVertex& tip = draws[k].vertices[1];
            EXPECT_EQ(base.x, patch_grid[k].x);
            EXPECT_EQ(base.r, 255.0f);
            EXPECT_EQ(base.a, 255.0f);
            EXPECT_EQ(tip.r, 255.0f);
            // The normal is made unit by the fast normalization: within 0.3%.
            const float tip_w = 1.0f / tip.oow;
            EXPECT_NEAR(1.0f / base.oow, 60.0f, 1e-3f);
            EXPECT_NEAR(tip_w, 55.0f, 0.015f);
            // Straight toward the eye: x and z as at the base, nearer.
            const float grow = 60.0f / tip_w;
            EXPECT_NEAR(tip.x - 320.0f, (base.x - 320.0f) * grow, 0.01f);
            EXPECT_NEAR(tip.y - 240.0f, (base.y - 240.0f) * grow, 0.01f);
            EXPECT_NE(patch_grid[k].s1, 0.0f) << "an environment coordinate to carry";
            EXPECT_EQ(base.s1, patch_grid[k].s1);
            EXPECT_EQ(base.t1, patch_grid[k].t1);
            EXPECT_EQ(tip.s1, patch_grid[k].s1);
            EXPECT_EQ(tip.t1, patch_grid[k].t1);
        }
        for (size_t k = 9; k < draws.size(); ++k) EXPECT_NE(draws[k].name, "rastDrawLine");
    }
}

// In debug and sanitizer builds a broken internal bound stops the program at
// once instead of being passed over.
TEST_F(Tessellators, ABrokenGridBoundStopsACheckingBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "a release build: internal invariants are not checked";
#else
    make_bumpy();
    for (Tessellator t : {tessellate_patch_direct, tessellate_patch_forward})
        EXPECT_DEATH(t(first_patch(MAX_SUBDIVISIONS + 1), 0, 0, 256, 256), "the grid holds");
#endif
}

}  // namespace
