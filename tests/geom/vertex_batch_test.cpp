#include "geom/vertex_batch.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "geom/camera.h"
#include "tests/geom/frame_fixture.h"

namespace {

class ClipCode : public ::testing::Test {
protected:
    void SetUp() override { set_viewport(1.0f, 0.0f, 640.0f, 0.0f, 480.0f, 1.0f, 65535.0f); }

    static ScreenVertex at(float x, float y, float z, float oow = 1.0f) {
        ScreenVertex v{};
        v.x = x;
        v.y = y;
        v.z = z;
        v.oow = oow;
        return v;
    }
};

TEST_F(ClipCode, KeysAreHalvedBitPatterns) {
    EXPECT_EQ(viewport.outcode_keys[0], 0);
    EXPECT_EQ(viewport.outcode_keys[1], 0x44200000 >> 1);  // 640.0
    EXPECT_EQ(viewport.outcode_keys[4], 0x3F800000 >> 1);  // 1.0
    EXPECT_EQ(viewport.inverse_near, 1.0f);
}

TEST_F(ClipCode, FloatBoundaries) {
    const float above_640 = std::nextafter(640.0f, 1000.0f);  // 640.00006
    const float two_above_640 = std::nextafter(above_640, 1000.0f);
    struct Case {
        float x, y, z;
        int32_t code;
    };
    const Case cases[] = {
        {320.0f, 240.0f, 100.0f, 0},
        {0.0f, 0.0f, 1.0f, 0},
        {640.0f, 480.0f, 65535.0f, 0},
        {above_640, 240.0f, 100.0f, 0},  // one unit in the last place compares equal
        {two_above_640, 240.0f, 100.0f, CLIP_RIGHT},
        {-0.0f, 240.0f, 100.0f, CLIP_LEFT},
        {-1e-30f, 240.0f, 100.0f, CLIP_LEFT},
        {320.0f, -0.0f, 100.0f, CLIP_TOP},
        {320.0f, 480.5f, 100.0f, CLIP_BOTTOM},
        {320.0f, 240.0f, 0.999f, CLIP_NEAR},
        {320.0f, 240.0f, -0.0f, CLIP_NEAR},
        {320.0f, 240.0f, 65536.0f, CLIP_FAR},
        {-5.0f, 500.0f, 70000.0f, CLIP_LEFT | CLIP_BOTTOM | CLIP_FAR},
        {700.0f, -1.0f, 0.5f, CLIP_RIGHT | CLIP_TOP | CLIP_NEAR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compute_outcode(at(c.x, c.y, c.z)), c.code) << c.x << " " << c.y << " " << c.z;
}

// A NaN is never inside: its bit pattern lies beyond infinity's, so a
// positive one is past the far bound of its axis and a negative one before
// the near one. The vertex then goes to the clipper, which drops it, and
// never straight to the library.
TEST_F(ClipCode, NotANumberIsOutside) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y, z;
        int32_t code;
    };
    const Case cases[] = {
        {nan, 240.0f, 100.0f, CLIP_RIGHT},
        {-nan, 240.0f, 100.0f, CLIP_LEFT},
        {320.0f, nan, 100.0f, CLIP_BOTTOM},
        {320.0f, -nan, 100.0f, CLIP_TOP},
        {320.0f, 240.0f, nan, CLIP_FAR},
        {320.0f, 240.0f, -nan, CLIP_NEAR},
        {nan, nan, nan, CLIP_RIGHT | CLIP_BOTTOM | CLIP_FAR},
        {std::numeric_limits<float>::infinity(), 240.0f, 100.0f, CLIP_RIGHT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compute_outcode(at(c.x, c.y, c.z)), c.code) << c.x << " " << c.y << " " << c.z;
}

TEST_F(ClipCode, EveryVertexBehindTheEyeIsNear) {
    // Behind the eye oow is negative and the projected depth positive,
    // whatever x and y are.
    const float coordinates[] = {-1e6f, -640.0f, -0.0f, 0.0f, 1.0f, 320.0f, 640.0f, 1e6f};
    for (float x : coordinates)
        for (float y : coordinates)
            for (float z : {0.5f, 1.0f, 100.0f, 65535.0f, 1e9f})
                EXPECT_TRUE(compute_outcode(at(x, y, z, -0.1f)) & CLIP_NEAR) << x << " " << y << " " << z;
}

using VertexBatchFrame = StartFrame;

TEST_F(VertexBatchFrame, ProjectsAndWritesEachCodeOneCallLate) {
    build_frame_transform();
    set_vertex_transform(frame_transform);
    const Vector points[] = {
        {0.0f, 1.0f, 1.0f, 1},    // screen centre, 20 ahead
        {2.0f, 1.0f, 1.0f, 1},    // right of the screen
        {0.0f, -0.5f, 1.0f, 1},   // behind the eye
        {0.0f, 60.0f, 1.0f, 1},   // beyond the far plane
    };
    // Behind the eye the centre's signs flip too, putting it left of and above
    // the screen as well.
    const int32_t codes[] = {0, CLIP_RIGHT, CLIP_LEFT | CLIP_TOP | CLIP_NEAR, CLIP_FAR};
    const int32_t UNSET = 0x7777;
    ScreenVertex v[4];
    for (ScreenVertex& s : v)
        s.outcode = UNSET;

    begin_vertex_batch();
    for (int i = 0; i < 4; ++i) {
        transform_vertex(v[i], points[i]);
        EXPECT_EQ(v[i].outcode, UNSET) << i;
        if (i > 0) {
            EXPECT_EQ(v[i - 1].outcode, codes[i - 1]) << i - 1;
        }
    }
    end_vertex_batch();
    EXPECT_EQ(v[3].outcode, codes[3]);

    EXPECT_NEAR(v[0].x, 320.0f, 0.01f);
    EXPECT_NEAR(v[0].y, 240.0f, 0.01f);
    EXPECT_NEAR(v[0].z, 62320.6f, 0.05f);
    EXPECT_EQ(v[0].w, 20.0f);
    EXPECT_EQ(v[0].oow, 1.0f / 20.0f);
    EXPECT_EQ(v[2].w, -10.0f);
    EXPECT_GT(v[2].z, 0.0f);

    // The batch starts afresh: the first vertex of the next one writes no code.
    v[3].outcode = UNSET;
    begin_vertex_batch();
    transform_vertex(v[0], points[0]);
    EXPECT_EQ(v[3].outcode, UNSET);
    end_vertex_batch();
}

TEST(VertexBatch, ReadsNoWAndLeavesOtherFieldsAlone) {
    Matrix m;
    matrix_identity(m);
    m.m[14] = -1.0f;  // w = -z
    m.m[15] = 0.0f;
    set_vertex_transform(m);
    ScreenVertex v;
    std::memset(&v, 0, sizeof v);
    v.r = 12.0f;
    v.s0 = 3.0f;
    begin_vertex_batch();
    transform_vertex(v, Vector{2.0f, 4.0f, -8.0f, 123.0f});
    end_vertex_batch();
    EXPECT_EQ(v.w, 8.0f);
    EXPECT_EQ(v.oow, 0.125f);
    EXPECT_EQ(v.x, 0.25f);
    EXPECT_EQ(v.y, 0.5f);
    EXPECT_EQ(v.z, -1.0f);
    EXPECT_EQ(v.r, 12.0f);
    EXPECT_EQ(v.s0, 3.0f);
}

}  // namespace
