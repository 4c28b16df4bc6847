/*
 * Checks the gap-filling triangulation against the fake rasterizer: fill_gap_polygon on lists of
 * marked vertices, and fill_patch_gaps on pairs of patches whose edge arrays hold marked vertices.
 * Each vertex carries its list index or a chosen tag in x, so the recorded vertex order shows
 * which entries each triangle used. The crack cases set dynamic_lod and gap_fill_mode themselves
 * and clear the record before each case.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "settings/view_settings.h"
#include "tess/gap_fill.h"
#include "tests/tess/tess_fixture.h"

namespace {

// Inside the screen, identified by x.
ScreenVertex marked(float x) {
    // y and z at 10, with w and oow at 1, place the vertex inside the 640 x 480 screen. outcode is
    // left zero by the value-initialisation.
    ScreenVertex v{};
    v.x = x;
    v.y = 10;
    v.z = 10;
    v.oow = 1;
    v.w = 1;
    return v;
}

struct PolygonCase {
    int32_t count;
    std::vector<std::array<int32_t, 3>> triangles;  // list indices, in drawing order
};

TEST_F(TessFrame, GapPolygonsZigZagFromBothEnds) {
    // Triangles take vertices from both ends in turn: for 5 they are (0,1,4), (1,4,2), (4,2,3),
    // and n vertices give n - 2 triangles. For the even counts, the triangle that closes the
    // zig-zag is drawn first with its vertices reordered: (2,1,3) for 4 and (5,4,6) for 10.
    const PolygonCase cases[] = {
        {3, {{0, 1, 2}}},
        {4, {{2, 1, 3}, {0, 1, 3}}},
        {5, {{0, 1, 4}, {1, 4, 2}, {4, 2, 3}}},
        {10,
         {{5, 4, 6}, {0, 1, 9}, {1, 9, 2}, {9, 2, 8}, {2, 8, 3}, {8, 3, 7}, {3, 7, 4}, {7, 4, 6}}},
    };
    // GAP_POLYGON_MAX vertices are prepared once, and each case uses only its first count of them.
    ScreenVertex vertices[GAP_POLYGON_MAX];
    const ScreenVertex* list[GAP_POLYGON_MAX];
    for (int32_t k = 0; k < GAP_POLYGON_MAX; ++k) {
        vertices[k] = marked((float)k);
        list[k] = &vertices[k];
    }
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.count);
        rast_calls.clear();
        // The return value is the number of triangles drawn, count - 2; for example, 8 for 10.
        EXPECT_EQ(fill_gap_polygon(c.count, list), c.count - 2);
        const std::vector<RastCall> draws = draw_calls_only();
        ASSERT_EQ(draws.size(), c.triangles.size());
        for (size_t t = 0; t < draws.size(); ++t)
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_EQ(draws[t].vertices[k].x, (float)c.triangles[t][k]) << "triangle " << t;
    }
}

TEST_F(TessFrame, GapTrianglesOutsideOnePlaneAreDropped) {
    ScreenVertex left[3] = {marked(-5), marked(-6), marked(-7)};
    const ScreenVertex* list[3] = {&left[0], &left[1], &left[2]};
    // All three vertices share CLIP_LEFT, so the triangle lies wholly outside that one plane and
    // is dropped without any drawing call.
    for (ScreenVertex& v : left) v.outcode = CLIP_LEFT;
    EXPECT_EQ(fill_gap_polygon(3, list), 0);
    EXPECT_TRUE(draw_calls_only().empty());
}

struct CrackCase {
    const char* name;
    // A 2 x 1 layout puts the patches side by side; a 1 x 2 layout puts one above the other.
    int32_t columns, rows;  // layout of two patches
    int32_t n, m;           // subdivisions of the first and second
    int32_t dynamic_lod, mode;
    int32_t triangles;
    bool state_calls;       // the cull mode is switched around the fill
};

TEST_F(TessFrame, CracksAreFilledFromBothSidesWhenSubdivisionsDiffer) {
    // Mode 2 also sets a constant colour. Equal subdivisions, a neighbour with zero subdivisions,
    // a static level or mode 0 give no triangles. For 2 against 3, the list has 3 + 2 = 5
    // vertices, which makes 3 triangles per side and 6 in all.
    const CrackCase cases[] = {
        // 5 boundary vertices and 5 interior ones: 8 triangles, twice.
        {"side by side 4 and 6", 2, 1, 4, 6, 1, 1, 16, true},
        {"green", 2, 1, 6, 4, 1, 2, 16, true},
        {"one above the other 2 and 3", 1, 2, 2, 3, 1, 1, 6, true},
        {"equal", 2, 1, 4, 4, 1, 1, 0, true},
        {"neighbour culled", 2, 1, 4, 0, 1, 1, 0, true},
        {"static level of detail", 2, 1, 4, 6, 0, 1, 0, false},
        {"no fill", 2, 1, 4, 6, 1, 0, 0, false},
    };
    for (const CrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        view_settings.dynamic_lod = c.dynamic_lod;
        view_settings.gap_fill_mode = c.mode;
        std::vector<Patch> patches(2);
        patches[0].subdivisions = c.n;
        patches[1].subdivisions = c.m;
        for (Patch& p : patches)
            for (int32_t k = 0; k < EDGE_LENGTH; ++k) {
                p.edge_u0[k] = p.edge_u1[k] = p.edge_v0[k] = p.edge_v1[k] = marked((float)k);
            }
        rast_calls.clear();
        EXPECT_EQ(fill_patch_gaps(patches.data(), c.columns, c.rows), c.triangles);
        EXPECT_EQ((int32_t)draw_calls_only().size(), c.triangles);
        const std::vector<RastCall> cull = calls_named("rastCullMode");
        // With dynamic level of detail and a fill mode set, the fill is bracketed by cull mode 0
        // first and 1 last, even when no triangle is needed ("equal", "neighbour culled").
        // Otherwise nothing at all reaches the rasterizer.
        if (c.state_calls) {
            ASSERT_EQ(cull.size(), 2u);
            EXPECT_EQ(cull[0].args[0], 0);
            EXPECT_EQ(cull[1].args[0], 1);
            EXPECT_EQ(rast_calls.front().name, "rastCullMode");
            EXPECT_EQ(rast_calls.back().name, "rastCullMode");
        } else {
            EXPECT_TRUE(rast_calls.empty());
        }
        const std::vector<RastCall> constant = calls_named("rastConstantColorValue");
        if (c.mode == 2) {
            ASSERT_EQ(constant.size(), 1u);
            EXPECT_EQ(constant[0].args[0], 0xff00ff00);
            EXPECT_EQ(calls_named("rastColorCombine")[0].args,
                      (std::vector<int64_t>{1, 0, 1, 2, 0}));
        } else {
            EXPECT_TRUE(constant.empty());
        }
    }
}

TEST_F(TessFrame, CrackListRunsAlongTheFirstSideThenBackAlongTheSecond) {
    // Right neighbour of n = 2 with m = 3: P.u1[0..2] then Q.u0[2], Q.u0[1].
    view_settings.dynamic_lod = 1;
    view_settings.gap_fill_mode = 1;
    std::vector<Patch> patches(2);
    patches[0].subdivisions = 2;
    patches[1].subdivisions = 3;
    // Only the first patch's u1 edge (10 + k) and the second's u0 edge (20 + k) are tagged, so the
    // drawn x values show that a right neighbour joins exactly these two edges.
    for (int32_t k = 0; k < EDGE_LENGTH; ++k) {
        patches[0].edge_u1[k] = marked(10.0f + k);
        patches[1].edge_u0[k] = marked(20.0f + k);
    }
    fill_patch_gaps(patches.data(), 2, 1);
    const std::vector<RastCall> draws = draw_calls_only();
    ASSERT_EQ(draws.size(), 6u);
    // List 10, 11, 12, 22, 21: (L0, L1, L4), (L1, L4, L2), (L4, L2, L3).
    const float expected[3][3] = {{10, 11, 21}, {11, 21, 12}, {21, 12, 22}};
    // Both sides of the crack give the same three triangles, so draws 0 to 2 and 3 to 5 are
    // checked against one table.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t t = 0; t < 3; ++t)
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_EQ(draws[3 * side + t].vertices[k].x, expected[t][k]);
}

}  // namespace
