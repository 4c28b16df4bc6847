#include "geom/vector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(FastInverseSqrt, KnownValues) {
    struct Case {
        float x, expected;
    };
    const Case cases[] = {{1.0f, 0.9983071f}, {4.0f, 0.4991536f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(fast_inverse_sqrt(c.x), c.expected) << c.x;
}

TEST(FastInverseSqrt, NeverAboveTrueValueAndWithinAFifthOfAPercent) {
    // Walk the significands of a few binades, odd and even exponents.
    for (float x = 0.25f; x < 16.0f; x = std::nextafter(x, 100.0f) + x * 0.0007f) {
        double exact = 1.0 / std::sqrt(static_cast<double>(x));
        double approx = fast_inverse_sqrt(x);
        ASSERT_LE(approx, exact * (1.0 + 1e-7)) << x;  // up to the float's rounding
        ASSERT_GE(approx, exact * (1.0 - 0.0018)) << x;
    }
}

TEST(FastInverseSqrt, ZeroGivesLargeFiniteValue) {
    float f = fast_inverse_sqrt(0.0f);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_NEAR(f, 1.98e19f, 0.01e19f);
}

TEST(VectorRotateAboutAxis, RightHandedQuarterTurns) {
    struct Case {
        Vector v, axis, expected;
    };
    const float quarter = 1.5707964f;
    const Case cases[] = {
        {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}},
        {{0, 1, 0, 1}, {0, 0, 1, 0}, {-1, 0, 0, 1}},
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}},
        {{0, 0, 1, 0.5f}, {0, 1, 0, 0}, {1, 0, 0, 0.5f}},
        {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        Vector out = {9, 9, 9, 9};
        vector_rotate_about_axis(out, c.v, quarter, c.axis);
        EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-6f);
        EXPECT_EQ(out.w, c.v.w);

        // In place on v, and on the axis, gives the same bits.
        Vector in_place = c.v;
        vector_rotate_about_axis(in_place, in_place, quarter, c.axis);
        EXPECT_EQ(0, std::memcmp(&in_place, &out, sizeof out));
        Vector axis = c.axis;
        Vector v = c.v;
        vector_rotate_about_axis(axis, v, quarter, axis);
        EXPECT_EQ(0, std::memcmp(&axis, &out, sizeof out));
    }
}

TEST(VectorRotateAboutAxis, MatchesRodriguesForAnObliqueAxis) {
    const float s = 1.0f / std::sqrt(3.0f);
    Vector axis = {s, s, s, 0};
    Vector v = {1, 2, 3, 0};
    Vector out;
    vector_rotate_about_axis(out, v, 0.7f, axis);
    // v cos t + (a x v) sin t + a (a.v)(1 - cos t)
    double c = std::cos(0.7), sn = std::sin(0.7), av = (1 + 2 + 3) * s;
    double cx = s * 3 - s * 2, cy = s * 1 - s * 3, cz = s * 2 - s * 1;
    EXPECT_NEAR(out.x, 1 * c + cx * sn + s * av * (1 - c), 1e-5);
    EXPECT_NEAR(out.y, 2 * c + cy * sn + s * av * (1 - c), 1e-5);
    EXPECT_NEAR(out.z, 3 * c + cz * sn + s * av * (1 - c), 1e-5);
}

TEST(VectorCross, OutputMayBeAnInput) {
    const Vector a = {1, 2, 3, 7}, b = {4, 5, 6, 8};
    Vector out = {0, 0, 0, 5};
    vector_cross(out, a, b);
    EXPECT_EQ(out.x, -3);
    EXPECT_EQ(out.y, 6);
    EXPECT_EQ(out.z, -3);
    EXPECT_EQ(out.w, 5);  // untouched
    Vector a2 = a, b2 = b;
    vector_cross(a2, a2, b);
    vector_cross(b2, a, b2);
    for (const Vector& r : {a2, b2}) {
        EXPECT_EQ(r.x, -3);
        EXPECT_EQ(r.y, 6);
        EXPECT_EQ(r.z, -3);
    }
}

TEST(VectorNormalize, ScalesToUnitLengthAndKeepsW) {
    Vector v = {3, 0, 4, 1};
    vector_normalize(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    EXPECT_EQ(v.w, 1.0f);

    Vector f = {3, 0, 4, 1};
    vector_normalize_fast(f);
    EXPECT_NEAR(f.x, 0.6f, 0.6f * 0.0018f);
    EXPECT_NEAR(f.z, 0.8f, 0.8f * 0.0018f);
    EXPECT_EQ(f.w, 1.0f);
}

TEST(VectorNormalize, ZeroVectorStaysZero) {
    Vector v = {0, 0, 0, 0};
    vector_normalize(v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);

    Vector f = {0, 0, 0, 0};
    vector_normalize_fast(f);
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 0.0f);
}

// Float steps between two floats of the same sign (or zero).
int64_t ulps_apart(float a, float b) {
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    if (ia < 0) ia = INT32_MIN - ia;  // ordered like the values
    if (ib < 0) ib = INT32_MIN - ib;
    return std::llabs(int64_t(ia) - int64_t(ib));
}

// Our own sine and cosine against the C library's, taken in double and
// rounded to float, over a sweep of -7..7: at most one float step apart
// (where the double lies near a halfway point), and cosine_of gives the
// same bits as sin_cos.
TEST(SinCos, WithinAFloatStepOfTheCLibraryFromMinusSevenToSeven) {
    int64_t worst_sine = 0, worst_cosine = 0;
    for (int32_t i = -70000; i <= 70000; ++i) {
        const float angle = float(i) * 1.0e-4f;
        float s, c;
        sin_cos(angle, &s, &c);
        worst_sine = std::max(worst_sine, ulps_apart(s, float(std::sin(double(angle)))));
        worst_cosine = std::max(worst_cosine, ulps_apart(c, float(std::cos(double(angle)))));
        ASSERT_EQ(cosine_of(angle), c) << angle;
    }
    EXPECT_LE(worst_sine, 1);
    EXPECT_LE(worst_cosine, 1);
}

}  // namespace
