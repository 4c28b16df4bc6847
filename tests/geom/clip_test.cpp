#include "geom/clip.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "geom/camera.h"
#include "geom/vertex_batch.h"
#include "geom/viewport.h"
#include "tests/geom/fake_rast.h"
#include "tests/geom/frame_fixture.h"

namespace {

struct Point {
    float x, y;
};

bool same_library_fields(const ScreenVertex& a, const ScreenVertex& b) {
    const float fa[] = {a.x, a.y, a.z, a.oow, a.r, a.g, a.b, a.a, a.s0, a.t0, a.s1, a.t1};
    const float fb[] = {b.x, b.y, b.z, b.oow, b.r, b.g, b.b, b.a, b.s0, b.t0, b.s1, b.t1};
    return std::memcmp(fa, fb, sizeof fa) == 0;
}

// The one convex polygon the last clip drew: a fan of triangles about its
// first vertex in the generation-2 build, one vertex-array call in the
// generation-3 build.
std::vector<ScreenVertex> drawn_polygon() {
    std::vector<ScreenVertex> polygon;
#if RIPLA_GEN == 2
    for (size_t i = 0; i < draw_calls.size(); ++i) {
        const DrawCall& call = draw_calls[i];
        EXPECT_EQ(call.kind, DrawCall::TRIANGLE);
        if (i == 0) {
            polygon = call.vertices;
            continue;
        }
        EXPECT_TRUE(same_library_fields(call.vertices[0], polygon[0])) << "fan centre, call " << i;
        EXPECT_TRUE(same_library_fields(call.vertices[1], polygon.back())) << "fan edge, call " << i;
        polygon.push_back(call.vertices[2]);
    }
#else
    EXPECT_EQ(draw_calls.size(), 1u);
    if (!draw_calls.empty()) {
        EXPECT_EQ(draw_calls[0].kind, DrawCall::VERTEX_ARRAY);
        EXPECT_EQ(draw_calls[0].mode, 3);
        EXPECT_EQ(draw_calls[0].stride, 56);
        polygon = draw_calls[0].vertices;
    }
#endif
    return polygon;
}

// Expects the polygon to run through the given points in this cyclic order.
void expect_polygon(const std::vector<ScreenVertex>& polygon, const std::vector<Point>& expected,
                    float tolerance) {
    ASSERT_EQ(polygon.size(), expected.size());
    size_t n = polygon.size(), start = n;
    for (size_t k = 0; k < n; ++k)
        if (std::fabs(polygon[k].x - expected[0].x) <= tolerance &&
            std::fabs(polygon[k].y - expected[0].y) <= tolerance)
            start = k;
    ASSERT_LT(start, n) << "no vertex at " << expected[0].x << ", " << expected[0].y;
    for (size_t i = 0; i < n; ++i) {
        const ScreenVertex& v = polygon[(start + i) % n];
        EXPECT_NEAR(v.x, expected[i].x, tolerance) << "vertex " << i;
        EXPECT_NEAR(v.y, expected[i].y, tolerance) << "vertex " << i;
    }
}

// Screen-space clipping: attributes are affine in screen position, and
// every cut must keep them so.
class ScreenClip : public ::testing::Test {
protected:
    void SetUp() override {
        set_viewport(1.0f, 0.0f, 640.0f, 0.0f, 480.0f, 1.0f, 65535.0f);
        draw_calls.clear();
    }

    static ScreenVertex vertex(float x, float y, float z = 100.0f) {
        ScreenVertex v;
        std::memset(&v, 0, sizeof v);
        v.x = x;
        v.y = y;
        v.z = z;
        v.w = 1.0f;
        v.oow = 1.0f;
        v.r = x * 0.25f;
        v.g = y * 0.25f;
        v.b = z * 0.001f;
        v.a = 7.0f;
        v.s0 = x;
        v.t0 = y;
        v.s1 = -x;
        v.t1 = -y;
        return v;
    }

    static void expect_attributes_follow_position(const std::vector<ScreenVertex>& polygon) {
        for (const ScreenVertex& v : polygon) {
            float tol = 1e-3f * (1.0f + std::fabs(v.x) + std::fabs(v.y));
            EXPECT_NEAR(v.r, v.x * 0.25f, tol);
            EXPECT_NEAR(v.g, v.y * 0.25f, tol);
            EXPECT_NEAR(v.b, v.z * 0.001f, 1e-3f);
            EXPECT_NEAR(v.a, 7.0f, 1e-4f);
            EXPECT_NEAR(v.oow, 1.0f, 1e-6f);
            EXPECT_NEAR(v.s0, v.x, tol);
            EXPECT_NEAR(v.t0, v.y, tol);
            EXPECT_NEAR(v.s1, -v.x, tol);
            EXPECT_NEAR(v.t1, -v.y, tol);
        }
    }
};

TEST_F(ScreenClip, TriangleInsideIsDrawnUnchanged) {
    // Vertices exactly on a bound (distance +0) count as inside and add none.
    const ScreenVertex sets[][3] = {
        {vertex(100, 100), vertex(300, 120), vertex(200, 400)},
        {vertex(0, 100, 1.0f), vertex(640, 0, 65535.0f), vertex(300, 480)},
    };
    for (const auto& t : sets) {
        draw_calls.clear();
        EXPECT_EQ(draw_clipped_triangle(t[0], t[1], t[2]), 1);
        std::vector<ScreenVertex> polygon = drawn_polygon();
        ASSERT_EQ(polygon.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(same_library_fields(polygon[i], t[i])) << i;
    }
}

TEST_F(ScreenClip, OneVertexRightOfTheScreenMakesAQuadrilateral) {
    const ScreenVertex a = vertex(100, 100), b = vertex(700, 200), c = vertex(100, 300);
    EXPECT_EQ(draw_clipped_triangle(a, b, c), 2);
#if RIPLA_GEN == 2
    EXPECT_EQ(draw_calls.size(), 2u);
#else
    EXPECT_EQ(draw_calls.size(), 1u);
#endif
    std::vector<ScreenVertex> polygon = drawn_polygon();
    expect_polygon(polygon, {{100, 100}, {640, 190}, {640, 210}, {100, 300}}, 1e-3f);
    expect_attributes_follow_position(polygon);
    EXPECT_TRUE(same_library_fields(polygon[0], a));
    EXPECT_TRUE(same_library_fields(polygon[3], c));
}

TEST_F(ScreenClip, SharedEdgeIsCutAtTheSameBitsEitherWay) {
    // Two triangles on either side of the edge a-b, which crosses the right
    // bound and the bottom one; each runs along it the other way.
    const ScreenVertex a = vertex(500.3f, 100.7f, 30.0f), b = vertex(777.7f, 530.1f, 900.0f);
    const ScreenVertex c = vertex(300.1f, 400.9f), d = vertex(900.2f, 90.4f);
    EXPECT_GT(draw_clipped_triangle(a, b, c), 0);
    std::vector<ScreenVertex> first = drawn_polygon();
    draw_calls.clear();
    EXPECT_GT(draw_clipped_triangle(b, a, d), 0);
    std::vector<ScreenVertex> second = drawn_polygon();

    // The cut of a-b by the right bound lies in both polygons, bit for bit.
    int shared = 0;
    for (const ScreenVertex& u : first)
        if (u.x == 640.0f)
            for (const ScreenVertex& v : second)
                shared += same_library_fields(u, v);
    EXPECT_EQ(shared, 1);
}

TEST_F(ScreenClip, TriangleWhollyOutsideDrawsNothing) {
    struct Case {
        ScreenVertex a, b, c;
    };
    const Case cases[] = {
        {vertex(-100, 100), vertex(-10, 200), vertex(-50, 300)},              // left
        {vertex(100, 500), vertex(300, 490), vertex(200, 900)},               // below
        {vertex(100, 100, 0.5f), vertex(300, 100, 0.2f), vertex(200, 300, 0.9f)},  // too near
        {vertex(100, 100, 7e4f), vertex(300, 100, 8e4f), vertex(200, 300, 9e4f)},  // too far
    };
    for (const Case& c : cases) {
        draw_calls.clear();
        EXPECT_EQ(draw_clipped_triangle(c.a, c.b, c.c), 0);
        EXPECT_TRUE(draw_calls.empty());
    }
}

TEST_F(ScreenClip, TriangleCrossingEveryBoundEndsWithNineVertices) {
    // The triangle's edges cut off three corners of the screen; its depth,
    // 72575 - 64 x - 77 y, passes the far bound near the top-left and the
    // near bound at the bottom-right corner. Every plane cuts one corner.
    auto at = [](float x, float y) { return vertex(x, y, 72575.0f - 64.0f * x - 77.0f * y); };
    EXPECT_EQ(draw_clipped_triangle(at(320, -220), at(-200, 300), at(1880, 1340)), 7);
    std::vector<ScreenVertex> polygon = drawn_polygon();
    expect_polygon(polygon,
                   {{660.0f / 13.0f, 100.0f - 660.0f / 13.0f},  // far cut on the first edge
                    {0, 100}, {0, 400}, {160, 480},
                    {35614.0f / 64.0f, 480},                    // near cuts
                    {640, 31614.0f / 77.0f},
                    {640, 100}, {540, 0},
                    {110, 0}},                                  // far cut on the top edge
                   0.02f);
    expect_attributes_follow_position(polygon);
    for (const ScreenVertex& v : polygon) {
        EXPECT_GE(v.z, 1.0f - 0.1f);
        EXPECT_LE(v.z, 65535.0f + 0.1f);
    }
}

TEST_F(ScreenClip, Lines) {
    struct Case {
        ScreenVertex a, b;
        int32_t result;
        Point drawn_a, drawn_b;
    };
    const Case cases[] = {
        {vertex(10, 20), vertex(600, 400), 1, {10, 20}, {600, 400}},
        {vertex(600, 100), vertex(700, 200), 1, {600, 100}, {640, 140}},
        {vertex(-100, 300), vertex(100, 100), 1, {0, 200}, {100, 100}},
        {vertex(-100, 300), vertex(-1, 100), 0, {}, {}},
    };
    for (const Case& c : cases) {
        draw_calls.clear();
        EXPECT_EQ(draw_clipped_line(c.a, c.b), c.result);
        if (c.result == 0) {
            EXPECT_TRUE(draw_calls.empty());
            continue;
        }
        ASSERT_EQ(draw_calls.size(), 1u);
        ASSERT_EQ(draw_calls[0].kind, DrawCall::LINE);
        const std::vector<ScreenVertex>& ends = draw_calls[0].vertices;
        EXPECT_NEAR(ends[0].x, c.drawn_a.x, 1e-3f);
        EXPECT_NEAR(ends[0].y, c.drawn_a.y, 1e-3f);
        EXPECT_NEAR(ends[1].x, c.drawn_b.x, 1e-3f);
        EXPECT_NEAR(ends[1].y, c.drawn_b.y, 1e-3f);
        expect_attributes_follow_position(ends);
    }
}

// Clipping at the eye: vertices from the real frame transform (start
// camera, eye at world (0, 0, 10) looking along +y, near plane 1).
class EyeClip : public StartFrame {
protected:
    void SetUp() override {
        StartFrame::SetUp();
        build_frame_transform();
        set_vertex_transform(frame_transform);
        draw_calls.clear();
    }

    // World point (x, y, z) projected, with texture s = 1000 x + 500 and
    // t = 100 z, both premultiplied by oow.
    static ScreenVertex world(float x, float y, float z) {
        ScreenVertex v;
        std::memset(&v, 0, sizeof v);
        begin_vertex_batch();
        transform_vertex(v, Vector{x / 20.0f, y / 20.0f, z / 10.0f, 1.0f});
        end_vertex_batch();
        v.r = v.g = v.b = 100.0f;
        v.s0 = (1000.0f * x + 500.0f) * v.oow;
        v.t0 = 100.0f * z * v.oow;
        return v;
    }

    // A vertex the cut put on the near plane at world (x, y = 1, z).
    static void expect_on_near_plane(const ScreenVertex& v, float x, float z) {
        EXPECT_NEAR(v.oow, 1.0f, 1e-3f);
        EXPECT_NEAR(v.z, 1.0f, 1e-3f);
        EXPECT_NEAR(v.s0 / v.oow, 1000.0f * x + 500.0f, 0.05f);
        EXPECT_NEAR(v.t0 / v.oow, 100.0f * z, 0.05f);
    }

    // Screen position of world (x, 1, z).
    static Point screen(float x, float z) {
        return {320.0f + x * 1.2990381f * 320.0f, 240.0f - (z - 10.0f) * 1.7320508f * 240.0f};
    }
};

TEST_F(EyeClip, OneVertexBehindMakesAQuadrilateralAtTheNearPlane) {
    const ScreenVertex a = world(-0.5f, 5, 10.2f), b = world(0.5f, 5, 10.2f);
    const ScreenVertex c = world(0, -5, 9.9f);
    ASSERT_LT(c.w, 0.0f);
    EXPECT_EQ(draw_clipped_triangle(a, b, c), 2);
    std::vector<ScreenVertex> polygon = drawn_polygon();
    // The cuts lie where the edges cross world y = 1: 60 % of the way from c.
    expect_polygon(polygon, {{a.x, a.y}, {b.x, b.y}, screen(0.3f, 10.08f), screen(-0.3f, 10.08f)},
                   0.05f);
    ASSERT_EQ(polygon.size(), 4u);
    size_t ia = 0;
    while (!same_library_fields(polygon[ia], a) && ++ia < 4) {
    }
    ASSERT_LT(ia, 4u) << "front vertex altered";
    EXPECT_TRUE(same_library_fields(polygon[(ia + 1) % 4], b));
    expect_on_near_plane(polygon[(ia + 2) % 4], 0.3f, 10.08f);
    expect_on_near_plane(polygon[(ia + 3) % 4], -0.3f, 10.08f);
}

TEST_F(EyeClip, TwoVerticesBehindLeaveATriangle) {
    const ScreenVertex a = world(0, 5, 10.2f);
    const ScreenVertex b = world(0.5f, -5, 10), c = world(-0.5f, -5, 10);
    EXPECT_EQ(draw_clipped_triangle(a, b, c), 1);
    std::vector<ScreenVertex> polygon = drawn_polygon();
    // 40 % of the way from a to each vertex behind.
    expect_polygon(polygon, {{a.x, a.y}, screen(0.2f, 10.12f), screen(-0.2f, 10.12f)}, 0.05f);
    ASSERT_EQ(polygon.size(), 3u);
    size_t ia = 0;
    while (!same_library_fields(polygon[ia], a) && ++ia < 3) {
    }
    ASSERT_LT(ia, 3u) << "front vertex altered";
    expect_on_near_plane(polygon[(ia + 1) % 3], 0.2f, 10.12f);
    expect_on_near_plane(polygon[(ia + 2) % 3], -0.2f, 10.12f);
}

TEST_F(EyeClip, AllBehindDrawsNothing) {
    EXPECT_EQ(draw_clipped_triangle(world(-1, -5, 10), world(1, -5, 10), world(0, -2, 11)), 0);
    EXPECT_EQ(draw_clipped_line(world(-1, -5, 10), world(1, -3, 10)), 0);
    EXPECT_TRUE(draw_calls.empty());
}

TEST_F(EyeClip, LineThroughTheNearPlaneRunsFromItsFrontEndToTheCut) {
    const ScreenVertex front = world(-0.5f, 5, 10.2f), behind = world(0, -5, 9.9f);
    const Point cut = screen(-0.3f, 10.08f);

    EXPECT_EQ(draw_clipped_line(front, behind), 1);
    EXPECT_EQ(draw_clipped_line(behind, front), 1);
    ASSERT_EQ(draw_calls.size(), 2u);
    // The ends keep their order; the one behind becomes the cut.
    const ScreenVertex& kept0 = draw_calls[0].vertices[0];
    const ScreenVertex& cut0 = draw_calls[0].vertices[1];
    const ScreenVertex& cut1 = draw_calls[1].vertices[0];
    const ScreenVertex& kept1 = draw_calls[1].vertices[1];
    EXPECT_TRUE(same_library_fields(kept0, front));
    EXPECT_TRUE(same_library_fields(kept1, front));
    for (const ScreenVertex* v : {&cut0, &cut1}) {
        EXPECT_NEAR(v->x, cut.x, 0.05f);
        EXPECT_NEAR(v->y, cut.y, 0.05f);
        expect_on_near_plane(*v, -0.3f, 10.08f);
    }
}

}  // namespace
