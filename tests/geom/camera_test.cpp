/*
 * Tests the per-frame camera setup. build_frame_transform fills frame_transform, viewport and the
 * shading vectors from view_settings and the spins, and frame_box picks a view around a box.
 * camera_view_matrix and the spin functions are checked on their own. Points go through
 * frame_transform by way of project, so expected x and y are pixels and depth lies in the
 * viewport's 1..65535 range. StartFrame tests set any view_settings or object_spin values before
 * they call build_frame_transform.
 */
#include "geom/camera.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geom/shading.h"
#include "geom/viewport.h"
#include "tests/geom/frame_fixture.h"

namespace {

// Screen x, y and depth after the divide by w, and w itself, which equals the distance ahead of
// the eye: a point 1000 units ahead has w 1000.
struct Projected {
    float x, y, depth, w;
};

// Keeps w by using the four-component transform, then divides x, y and z by it. Behind the eye w
// is negative, so tests there check only the sign of w.
Projected project(const Vector& surface_point) {
    Vector h;
    matrix_transform_point4(h, frame_transform, surface_point);
    return {h.x / h.w, h.y / h.w, h.z / h.w, h.w};
}

using FrameTransform = StartFrame;

TEST_F(FrameTransform, SamplePointsLandOnTheirPixelsAndDepths) {
    build_frame_transform();
    struct Case {
        Vector p;
        float x, y, depth, w;
    };
    // The world scale (20, 20, 10) puts surface (0, 1, 1) at world (0, 20, 10), 20 units straight
    // ahead of the eye at (0, 0, 10), hence the centre pixel and w 20. Surface z 1.5 is 5 units
    // up: 240 − 5/20 × 1.7320508 × 240 = 136.08. Surface x 0.5 is 10 units right: 320 + 10/20 ×
    // 1.2990381 × 320 = 527.85. Depth is 32767 × 0.9019 + 32768, where 0.9019 is the clip z at
    // distance 20 divided by w.
    const Case cases[] = {
        {{0.0f, 1.0f, 1.0f, 1}, 320.0f, 240.0f, 62320.6f, 20.0f},
        {{0.0f, 1.0f, 1.5f, 1}, 320.0f, 136.08f, 62320.6f, 20.0f},
        {{0.5f, 1.0f, 1.0f, 1}, 527.85f, 240.0f, 62320.6f, 20.0f},
    };
    for (const Case& c : cases) {
        Projected s = project(c.p);
        EXPECT_NEAR(s.x, c.x, 0.01f);
        EXPECT_NEAR(s.y, c.y, 0.01f);
        EXPECT_NEAR(s.depth, c.depth, 0.05f);
        EXPECT_FLOAT_EQ(s.w, c.w);
    }
}

TEST_F(FrameTransform, DepthRunsFromNearToFarPlane) {
    build_frame_transform();
    // World y 1 and 1000 units ahead of the eye, and one behind it.
    Projected near_point = project({0.0f, 1.0f / 20.0f, 1.0f, 1});
    Projected far_point = project({0.0f, 1000.0f / 20.0f, 1.0f, 1});
    Projected behind = project({0.0f, -0.5f, 1.0f, 1});
    // Distances 1 and 1000 are the near and far planes, which the viewport maps to its z_min 1 and
    // z_max 65535.
    EXPECT_NEAR(near_point.depth, 1.0f, 0.01f);
    EXPECT_NEAR(far_point.depth, 65535.0f, 0.5f);
    EXPECT_FLOAT_EQ(far_point.w, 1000.0f);
    EXPECT_LT(behind.w, 0.0f);
}

TEST_F(FrameTransform, SetsViewportAndShadingVectors) {
    view_settings.near_plane = 4.0f;
    build_frame_transform();
    EXPECT_EQ(viewport.x_max, 640.0f);
    EXPECT_EQ(viewport.y_max, 480.0f);
    EXPECT_EQ(viewport.z_min, 1.0f);
    EXPECT_EQ(viewport.z_max, 65535.0f);
    EXPECT_EQ(viewport.inverse_near, 0.25f);
    // With the spins at rest the light lies along (1, 1, 1), so each unit component is 1/√3 ≈
    // 0.57735. The view vector is −y, opposite the +y viewing direction.
    for (float c : {shading_light.x, shading_light.y, shading_light.z})
        EXPECT_NEAR(c, 0.57735f, 1e-5f);
    EXPECT_NEAR(shading_view.x, 0.0f, 1e-7f);
    EXPECT_NEAR(shading_view.y, -1.0f, 1e-7f);
    EXPECT_NEAR(shading_view.z, 0.0f, 1e-7f);
}

TEST_F(FrameTransform, FarPlaneOnOrBeforeNearPlaneStillGivesAFiniteMatrix) {
    // Far equal to near, then before it, then at zero. The matrix must still hold only finite
    // elements, and a point at distance 1 must get a depth within 1 of the near depth 1.
    for (float far_plane : {1.0f, 0.5f, 0.0f}) {
        view_settings.near_plane = 1.0f;
        view_settings.far_plane = far_plane;
        build_frame_transform();
        for (float e : frame_transform.m)
            ASSERT_TRUE(std::isfinite(e)) << far_plane;
        // The near plane keeps its screen depth.
        EXPECT_NEAR(project({0.0f, 1.0f / 20.0f, 1.0f, 1}).depth, 1.0f, 1.0f) << far_plane;
    }
    view_settings.near_plane = 65535.0f;
    view_settings.far_plane = 65535.0f;
    build_frame_transform();
    for (float e : frame_transform.m)
        ASSERT_TRUE(std::isfinite(e));
}

TEST_F(FrameTransform, ObjectSpinTurnsTheLightTheOtherWay) {
    // +10 degrees a frame about z makes the light in surface coordinates
    // turn by -10 degrees a frame.
    object_spin.mode = SPIN_Z;
    object_spin.rates = Vector{0, 0, 10, 1};
    const Vector z_axis = {0, 0, 1, 0};
    Vector expected = {1, 1, 1, 0};
    // Each build advances the spin one step, so after frame n the light has turned −10° n times.
    // expected accumulates those turns, and only its copy is normalised for the comparison.
    for (int frame = 1; frame <= 3; ++frame) {
        build_frame_transform();
        vector_rotate_about_axis(expected, expected, -10.0f * DEGREES_TO_RADIANS, z_axis);
        Vector unit = expected;
        vector_normalize(unit);
        EXPECT_NEAR(shading_light.x, unit.x, 1e-5f) << frame;
        EXPECT_NEAR(shading_light.y, unit.y, 1e-5f) << frame;
        EXPECT_NEAR(shading_light.z, unit.z, 1e-5f) << frame;
    }
}

// Any box, however odd, gives a finite view with the planes in order and
// the start scale's proportions; a finite box has every corner in front of
// the near plane and within the framed share of the screen.
TEST_F(FrameTransform, FramingFitsEveryBoxInView) {
    const float inf = INFINITY, nan = NAN;
    struct Case {
        const char* name;
        Vector low, high;
    };
    const Case cases[] = {
        {"unit cube", {-1, -1, -1, 0}, {1, 1, 1, 0}},
        {"off centre, long along the view", {10, 5, -3, 0}, {11, 40, -2, 0}},
        {"flat, no height", {-2, -1, 0.5f, 0}, {2, 1, 0.5f, 0}},
        {"one point", {3, 3, 3, 0}, {3, 3, 3, 0}},
        {"huge", {-1e30f, -1e30f, -1e30f, 0}, {1e30f, 1e30f, 1e30f, 0}},
        {"tiny", {0, 0, 0, 0}, {1e-30f, 2e-30f, 1e-30f, 0}},
        {"infinite", {-inf, 0, 0, 0}, {inf, 1, 1, 0}},
        {"not a number", {nan, 0, 0, 0}, {1, nan, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartView view;
        frame_box(&view, c.low, c.high, 640.0f / 480.0f);
        const Vector* vectors[] = {&view.camera.right, &view.camera.up, &view.camera.back,
                                   &view.camera.position, &view.light_vector};
        for (const Vector* v : vectors)
            EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
        EXPECT_GE(view.near_plane, 1.0f);
        EXPECT_GT(view.far_plane, view.near_plane);
        EXPECT_LE(view.far_plane, 65535.0f);
        EXPECT_TRUE(std::isfinite(view.world_scale.x) && view.world_scale.x > 0.0f);
        EXPECT_FLOAT_EQ(view.world_scale.x, view.world_scale.y);
        // The scale keeps the start ratio x = y = 2 z, as in (20, 20, 10).
        EXPECT_FLOAT_EQ(view.world_scale.x, 2.0f * view.world_scale.z);

        const float bounds[] = {c.low.x, c.low.y, c.low.z, c.high.x, c.high.y, c.high.z};
        bool finite = true;
        for (float b : bounds) finite = finite && std::isfinite(b);
        // Infinite or NaN bounds have no corners to project, so these boxes get only the checks
        // above.
        if (!finite) continue;
        apply_start_view(view);
        build_frame_transform();
        // Bits 0, 1 and 2 of corner choose the high or low x, y and z. Corner 5 (binary 101) is
        // (high x, low y, high z).
        for (int corner = 0; corner < 8; ++corner) {
            const Vector p = {corner & 1 ? c.high.x : c.low.x, corner & 2 ? c.high.y : c.low.y,
                              corner & 4 ? c.high.z : c.low.z, 1.0f};
            const Projected q = project(p);
            EXPECT_GT(q.w, view.near_plane) << "corner " << corner;
            EXPECT_LT(q.w, view.far_plane) << "corner " << corner;
            // The middle 80% of the screen with a pixel of slack: x in 63..577, y in 47..433.
            EXPECT_GE(q.x, 0.1f * 640 - 1) << "corner " << corner;
            EXPECT_LE(q.x, 0.9f * 640 + 1) << "corner " << corner;
            EXPECT_GE(q.y, 0.1f * 480 - 1) << "corner " << corner;
            EXPECT_LE(q.y, 0.9f * 480 + 1) << "corner " << corner;
        }
    }
}

TEST(CameraViewMatrix, TakesWorldPointsIntoEyeAxes) {
    const float s = std::sqrt(0.5f);
    Camera cam = {{s, s, 0, 0}, {0, 0, 1, 0}, {s, -s, 0, 0}, {3, -2, 5, 0}};
    Matrix v;
    camera_view_matrix(v, cam);
    const Vector q = {7, 4, 1, 1};
    Vector out;
    matrix_transform_point(out, v, q);
    // out must be the dot products of q − position with each camera axis, so the matrix subtracts
    // the position and then projects onto the axes. The point is ahead because its component along
    // back is negative.
    Vector d = {q.x - cam.position.x, q.y - cam.position.y, q.z - cam.position.z, 0};
    EXPECT_NEAR(out.x, vector_dot(cam.right, d), 1e-5f);
    EXPECT_NEAR(out.y, vector_dot(cam.up, d), 1e-5f);
    EXPECT_NEAR(out.z, vector_dot(cam.back, d), 1e-5f);
    EXPECT_LT(out.z, 0.0f);  // ahead of the camera
}

TEST(Spin, AdvanceByMode) {
    // Rates of 10, 20, 30 degrees; x then y for modes 0 and 1, z for mode 2,
    // nothing otherwise.
    Matrix rx, ry, rz, xy, identity;
    matrix_rotation_x(rx, 10.0f * DEGREES_TO_RADIANS);
    matrix_rotation_y(ry, 20.0f * DEGREES_TO_RADIANS);
    matrix_rotation_z(rz, 30.0f * DEGREES_TO_RADIANS);
    // xy = ry × rx applies rx first, matching modes 0 and 1, which turn about x and then y.
    matrix_multiply_affine(xy, ry, rx);
    matrix_identity(identity);
    struct Case {
        int32_t mode;
        const Matrix* once;
    };
    const Case cases[] = {{0, &xy}, {1, &xy}, {2, &rz}, {3, &identity}, {-1, &identity},
                          {7, &identity}};
    for (const Case& c : cases) {
        Spin spin;
        spin_reset(&spin);
        spin.rates = Vector{10, 20, 30, 1};
        spin.mode = c.mode;
        spin_advance(&spin);
        Matrix twice;
        matrix_multiply_affine(twice, *c.once, *c.once);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(spin.rotation.m[i], c.once->m[i]) << "mode " << c.mode << " element " << i;
        spin_advance(&spin);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(spin.rotation.m[i], twice.m[i], 1e-6f) << "mode " << c.mode;
    }
}

TEST(Spin, ResetIsAtRestAndAdvanceLeavesItThere) {
    Spin spin;
    spin.mode = 0;
    spin.rates = Vector{5, 5, 5, 0};
    // Reset overwrites the mode and rates set above: mode becomes SPIN_NONE and rates become zero
    // with w 1.
    spin_reset(&spin);
    EXPECT_EQ(spin.mode, SPIN_NONE);
    EXPECT_EQ(spin.rates.x, 0.0f);
    EXPECT_EQ(spin.rates.w, 1.0f);
    spin_advance(&spin);
    // Mode 0 with the zero rates left by reset must still keep the rotation exactly at the
    // identity, as must the SPIN_NONE advance before it.
    spin.mode = 0;  // zero rates
    spin_advance(&spin);
    Matrix identity;
    matrix_identity(identity);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(spin.rotation.m[i], identity.m[i]);
}

}  // namespace
