#include "geom/shading.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "settings/view_settings.h"

namespace {

class Shading : public ::testing::Test {
protected:
    void SetUp() override {
        view_settings = ViewSettings{};
        matrix_identity(at_rest);
    }

    // Sets the frame with the object spin at rest.
    void set_frame(Vector light, Vector view) { set_shading_frame(at_rest, light, view); }

    static ScreenVertex shaded(Vector n, float oow = 0.25f) {
        ScreenVertex v;
        std::memset(&v, 0, sizeof v);
        v.oow = oow;
        v.s1 = -1.0f;
        v.t1 = -2.0f;
        shade_vertex(v, n);
        return v;
    }

    Matrix at_rest;
};

TEST_F(Shading, FrameNormalisesAndTurnsBackByTheSpin) {
    set_frame({1, 1, 1, 0}, {0, -1, 0, 0});
    for (float c : {shading_light.x, shading_light.y, shading_light.z})
        EXPECT_NEAR(c, 0.57735f, 1e-6f);
    EXPECT_EQ(shading_view.x, 0.0f);
    EXPECT_EQ(shading_view.y, -1.0f);
    EXPECT_EQ(shading_view.z, 0.0f);

    // An object turned +90 degrees about z sees the world's +x light along -y.
    Matrix turned;
    matrix_rotation_z(turned, 1.5707964f);
    set_shading_frame(turned, {2, 0, 0, 0}, {0, 0, 3, 0});
    EXPECT_NEAR(shading_light.x, 0.0f, 1e-6f);
    EXPECT_NEAR(shading_light.y, -1.0f, 1e-6f);
    EXPECT_NEAR(shading_view.z, 1.0f, 1e-6f);
}

TEST_F(Shading, DiffuseIntensity) {
    set_frame({1, 1, 1, 0}, {0, -1, 0, 0});
    const float s = std::sqrt(0.5f);
    struct Case {
        Vector n;
        float intensity;
    };
    const Case cases[] = {
        {shading_light, 224.0f},
        {{s, -s, 0, 0}, 32.0f},                     // perpendicular
        {{-0.57735f, -0.57735f, -0.57735f, 0}, 32.0f},  // away
        {{0, 0, 1, 0}, 32.0f + 192.0f * 0.57735f},
    };
    for (int specular : {0, 1}) {
        view_settings.specular = specular;
        for (const Case& c : cases) {
            ScreenVertex v = shaded(c.n);
            EXPECT_NEAR(v.r, c.intensity, 1e-3f);
            EXPECT_EQ(v.g, v.r);
            EXPECT_EQ(v.b, v.r);
            if (!specular) {
                EXPECT_EQ(v.a, 0.0f);
            }
        }
    }
}

TEST_F(Shading, SpecularHighlightInAlpha) {
    // Light and viewer both along +z: a normal tilted by half the angle
    // between the mirrored light and the view.
    set_frame({0, 0, 1, 0}, {0, 0, 1, 0});
    view_settings.specular = 1;
    auto tilted = [](float degrees) {
        float r = degrees * 3.14159265f / 180.0f;
        return Vector{std::sin(r), 0, std::cos(r), 0};
    };
    struct Case {
        Vector n;
        float alpha;  // 128 cos^8, lowered a little by the fast inverse square root
    };
    const Case cases[] = {
        {tilted(0), 128.0f},
        {tilted(30), 0.5f},  // cosine 0.5
        {tilted(60), 0.0f},  // cosine -0.5
        {tilted(100), 0.0f},
    };
    for (const Case& c : cases) {
        ScreenVertex v = shaded(c.n);
        EXPECT_LE(v.a, c.alpha) << c.n.x;
        EXPECT_GE(v.a, c.alpha * (1.0f - 8 * 0.0018f)) << c.n.x;
    }

    // A normal turned from the light gets no diffuse light but may still
    // carry a highlight.
    set_frame({0, 0, 1, 0}, {0, 0, -1, 0});
    ScreenVertex back = shaded({1, 0, 0, 0});
    EXPECT_EQ(back.r, 32.0f);
    EXPECT_GT(back.a, 120.0f);
}

TEST_F(Shading, EnvironmentCoordinatesFromTheNormal) {
    set_frame({1, 1, 1, 0}, {0, -1, 0, 0});
    struct Case {
        Vector n;
        float s1, t1;  // times oow
    };
    const Case cases[] = {
        {{0, 0, 1, 0}, 128.0f, 128.0f},
        {{1, 0, 0, 0}, 256.0f, 128.0f},
        {{0, -1, 0, 0}, 128.0f, 0.0f},
    };
    view_settings.environment_map = 1;
    for (const Case& c : cases) {
        ScreenVertex v = shaded(c.n, 0.25f);
        EXPECT_EQ(v.s1, c.s1 * 0.25f);
        EXPECT_EQ(v.t1, c.t1 * 0.25f);
    }
    view_settings.environment_map = 0;
    ScreenVertex off = shaded({1, 0, 0, 0});
    EXPECT_EQ(off.s1, -1.0f);
    EXPECT_EQ(off.t1, -2.0f);
}

}  // namespace
