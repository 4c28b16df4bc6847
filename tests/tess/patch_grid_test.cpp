/*
 * Drives emit_patch_mesh and store_patch_edges through the shared patch_grid, using a single cell
 * or a small grid, and checks the recorded calls. The tests cover which cells are drawn, dropped
 * or clipped, how a visible cell is split, the wireframe outline order, and how boundary rows and
 * columns are copied into the patch's edge arrays. Vertices get their outcode from
 * compute_outcode, so inside and outside follow the real screen test against the 640 x 480 frame
 * TessFrame sets up. The drawing calls expected differ between RIPLA_GEN 2 and 3.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geom/viewport.h"
#include "settings/view_settings.h"
#include "tess/patch_grid.h"
#include "tests/tess/tess_fixture.h"

namespace {

// oow 0.5 matches w 2. The outcode is computed last, after x and y are set, so it describes this
// position.
ScreenVertex at(float x, float y) {
    ScreenVertex v{};
    v.x = x;
    v.y = y;
    v.z = 100;
    v.oow = 0.5f;
    v.w = 2;
    v.outcode = compute_outcode(v);
    return v;
}

struct Pt {
    float x, y;
};

bool same(const ScreenVertex& v, Pt p) { return v.x == p.x && v.y == p.y; }

struct CellCase {
    const char* name;
    Pt a, b, c, d;  // grid (0, 0), (0, 1), (1, 0), (1, 1)
    int32_t wireframe;
    int32_t count;
    int32_t lines;  // expected line calls; -1: not checked
};

// One cell in the 640 x 480 screen; A left of it in the partly visible cases.
TEST_F(TessFrame, CellsAreAcceptedRejectedOrClippedByTheirCodes) {
    const Pt A{100, 100}, B{100, 200}, C{200, 100}, D{200, 200};
    const Pt A_out{-50, 100};
    // An unclipped wireframe cell draws 5 lines. With A outside, the fill count doubles to 4, but
    // the wireframe count stays at 2 while its outline needs 6 lines.
    const CellCase cases[] = {
        {"visible", A, B, C, D, 0, 2, 0},
        {"visible wireframe", A, B, C, D, 1, 2, 5},
        {"all left", {-9, 1}, {-9, 2}, {-8, 1}, {-8, 2}, 0, 0, 0},
        {"all left wireframe", {-9, 1}, {-9, 2}, {-8, 1}, {-8, 2}, 1, 0, 0},
        // Each triangle loses its corner at A: two quadrilaterals of two.
        {"A outside", A_out, B, C, D, 0, 4, 0},
        {"A outside wireframe", A_out, B, C, D, 1, 2, 6},
        // T1 = (A, B, D) wholly left is dropped; T2 keeps the corner C.
        {"only C inside", {-50, 100}, {-50, 200}, C, {-40, 200}, 0, 1, 0},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        view_settings.wireframe = c.wireframe;
        patch_grid[0] = at(c.a.x, c.a.y);
        patch_grid[1] = at(c.b.x, c.b.y);
        patch_grid[2] = at(c.c.x, c.c.y);
        patch_grid[3] = at(c.d.x, c.d.y);
        Patch patch{};
        patch.subdivisions = 1;
        rast_calls.clear();
        EXPECT_EQ(emit_patch_mesh(patch), c.count);
        const std::vector<RastCall> draws = draw_calls_only();
        EXPECT_EQ((int32_t)calls_named("rastDrawLine").size(), c.lines);
        // Every drawn vertex must have x >= 0, which shows that clipping against the left plane
        // moved outside corners onto or right of it.
        for (const RastCall& call : draws)
            for (const ScreenVertex& v : call.vertices) EXPECT_GE(v.x, 0.0f);
        if (c.count == 0) {
            EXPECT_TRUE(draws.empty());
        }
    }
}

TEST_F(TessFrame, VisibleCellsSplitAlongTheirBuildsDiagonal) {
    const Pt A{100, 100}, B{100, 200}, C{200, 100}, D{200, 200};
    patch_grid[0] = at(A.x, A.y);
    patch_grid[1] = at(B.x, B.y);
    patch_grid[2] = at(C.x, C.y);
    patch_grid[3] = at(D.x, D.y);
    Patch patch{};
    patch.subdivisions = 1;
    emit_patch_mesh(patch);
    const std::vector<RastCall> draws = draw_calls_only();
#if RIPLA_GEN == 2
    ASSERT_EQ(draws.size(), 2u);
    const Pt expected[2][3] = {{A, B, D}, {A, D, C}};
    for (int32_t t = 0; t < 2; ++t) {
        EXPECT_EQ(draws[t].name, "rastDrawTriangle");
        for (int32_t k = 0; k < 3; ++k) EXPECT_TRUE(same(draws[t].vertices[k], expected[t][k]));
    }
#else
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].name, "rastDrawVertexArray");
    EXPECT_EQ(draws[0].args[0], 4);  // strip: (A, B, C), (B, C, D)
    const Pt expected[4] = {A, B, C, D};
    for (int32_t k = 0; k < 4; ++k) EXPECT_TRUE(same(draws[0].vertices[k], expected[k]));
#endif
}

TEST_F(TessFrame, WireframeOutlinesFollowTheCellOrder) {
    const Pt A{100, 100}, B{100, 200}, C{200, 100}, D{200, 200};
    patch_grid[0] = at(A.x, A.y);
    patch_grid[1] = at(B.x, B.y);
    patch_grid[2] = at(C.x, C.y);
    patch_grid[3] = at(D.x, D.y);
    view_settings.wireframe = 1;
    Patch patch{};
    patch.subdivisions = 1;
    emit_patch_mesh(patch);
    const std::vector<RastCall> lines = calls_named("rastDrawLine");
    // Five lines cover both triangles' edges, and the shared D-A diagonal is drawn only once.
    const Pt expected[5][2] = {{A, B}, {B, D}, {D, A}, {D, C}, {C, A}};
    ASSERT_EQ(lines.size(), 5u);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_TRUE(same(lines[k].vertices[0], expected[k][0]));
        EXPECT_TRUE(same(lines[k].vertices[1], expected[k][1]));
    }
}

TEST_F(TessFrame, EdgesCopyTheGridBoundariesWhole) {
    const int32_t n = 3;
    for (int32_t i = 0; i <= n; ++i)
        for (int32_t j = 0; j <= n; ++j) {
            // Elements are row-major with n + 1 per row. Each outcode is overwritten with 100 i +
            // j, so any edge entry read back names the grid element it was copied from.
            ScreenVertex& v = patch_grid[i * (n + 1) + j];
            v = at(10.0f * i, 10.0f * j);
            v.outcode = 100 * i + j;  // marks the element, whole-record copy
        }
    Patch patch{};
    patch.subdivisions = n;
    // This entry lies beyond index n; it is preset to show that only the first n + 1 entries of
    // each edge are written.
    patch.edge_u0[n + 1].x = 77;  // past n: kept
    store_patch_edges(patch);
    // edge_u0 is row 0, edge_u1 is row n, edge_v0 is column 0 and edge_v1 is column n. With n = 3,
    // edge_v1[2] comes from element 2 * 4 + 3, with outcode 203 and x 20.
    for (int32_t k = 0; k <= n; ++k) {
        EXPECT_EQ(patch.edge_u0[k].outcode, k);
        EXPECT_EQ(patch.edge_u1[k].outcode, 100 * n + k);
        EXPECT_EQ(patch.edge_v0[k].outcode, 100 * k);
        EXPECT_EQ(patch.edge_v1[k].outcode, 100 * k + n);
        EXPECT_EQ(patch.edge_v1[k].x, 10.0f * k);
    }
    EXPECT_EQ(patch.edge_u0[n + 1].x, 77);
}

}  // namespace
