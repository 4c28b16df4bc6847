#include "geom/matrix.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Expects m to hold exactly the listed (index, value) elements and 0 elsewhere.
void expect_elements(const Matrix& m, std::initializer_list<std::pair<int, float>> nonzero) {
    float expected[16] = {};
    for (auto [i, v] : nonzero)
        expected[i] = v;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m[i], expected[i]) << "element (" << i / 4 << "," << i % 4 << ")";
}

TEST(MatrixBuild, PerspectiveSixtyDegrees) {
    Matrix m;
    matrix_perspective(m, 1.0471979f, 640.0f / 480.0f, 1.0f, 1000.0f);
    expect_elements(m, {{0, 1.2990376f}, {5, -1.7320502f}, {10, -1.0020020f}, {11, -2.0020020f},
                        {14, -1.0f}});
}

TEST(MatrixBuild, FrustumNegatesOnlyTheYScale) {
    Matrix m;
    matrix_frustum(m, -1.0f, 3.0f, -2.0f, 4.0f, 2.0f, 10.0f);
    expect_elements(m, {{0, 1.0f}, {2, 0.5f}, {5, -4.0f / 6.0f}, {6, 2.0f / 6.0f},
                        {10, -1.5f}, {11, -5.0f}, {14, -1.0f}});
}

TEST(MatrixBuild, ViewportMapsUnitCubeToScreen) {
    Matrix m;
    matrix_viewport(m, 0.0f, 640.0f, 0.0f, 480.0f, 1.0f, 65535.0f);
    expect_elements(m, {{0, 320.0f}, {3, 320.0f}, {5, 240.0f}, {7, 240.0f}, {10, 32767.0f},
                        {11, 32768.0f}, {15, 1.0f}});
}

TEST(MatrixBuild, RotationsTurnCounterClockwiseSeenFromTheAxis) {
    struct Case {
        void (*build)(Matrix&, float);
        Vector from, to;
    };
    const Case cases[] = {
        {matrix_rotation_x, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {matrix_rotation_y, {0, 0, 1, 1}, {1, 0, 0, 1}},
        {matrix_rotation_z, {1, 0, 0, 1}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        Matrix m;
        c.build(m, 1.5707964f);
        Vector out;
        matrix_transform_point(out, m, c.from);
        EXPECT_NEAR(out.x, c.to.x, 1e-6f);
        EXPECT_NEAR(out.y, c.to.y, 1e-6f);
        EXPECT_NEAR(out.z, c.to.z, 1e-6f);
    }
}

Matrix sample(float base) {
    Matrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = base + static_cast<float>(i * i % 7) - 0.5f * static_cast<float>(i);
    return m;
}

TEST(MatrixMultiply, OutputMayBeEitherInput) {
    const Matrix a = sample(1.0f), b = sample(-2.0f);
    float expected[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * r + k] * b.m[4 * k + c];
            expected[4 * r + c] = sum;
        }
    Matrix out, left = a, right = b;
    matrix_multiply(out, a, b);
    matrix_multiply(left, left, b);
    matrix_multiply(right, a, right);
    for (const Matrix* m : {&out, &left, &right})
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(m->m[i], expected[i]) << i;
}

TEST(MatrixMultiply, AffineIgnoresBottomRowsAndMayOverwriteEitherInput) {
    Matrix a = sample(1.0f), b = sample(-2.0f);
    float expected[16] = {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = c == 3 ? a.m[4 * r + 3] : 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += a.m[4 * r + k] * b.m[4 * k + c];
            expected[4 * r + c] = sum;
        }
    }
    expected[15] = 1.0f;
    // Garbage in the bottom rows must not reach the result.
    a.m[12] = 100.0f;
    a.m[14] = -7.0f;
    b.m[13] = 55.0f;
    b.m[15] = 3.0f;
    Matrix out, left = a, right = b;
    matrix_multiply_affine(out, a, b);
    matrix_multiply_affine(left, left, b);
    matrix_multiply_affine(right, a, right);
    for (const Matrix* m : {&out, &left, &right})
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m->m[i], expected[i], 1e-4f) << i;
}

TEST(MatrixTranspose, InPlace) {
    Matrix m = sample(0.0f), t;
    matrix_transpose(t, m);
    matrix_transpose(m, m);
    EXPECT_EQ(0, std::memcmp(&m, &t, sizeof m));
    Matrix s = sample(0.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.m[4 * r + c], s.m[4 * c + r]);
}

TEST(MatrixTransform, WhichComponentsEachFormReadsAndWrites) {
    Matrix m = sample(1.0f);
    const Vector p = {2.0f, -1.0f, 0.5f, 3.0f};
    auto row = [&](int r, float w) {
        return m.m[4 * r] * p.x + m.m[4 * r + 1] * p.y + m.m[4 * r + 2] * p.z + m.m[4 * r + 3] * w;
    };
    struct Case {
        Vector& (*transform)(Vector&, const Matrix&, const Vector&);
        float w_in;      // what the form uses for p.w
        bool four_rows;  // row 3 produces out.w, otherwise out.w = 1
    };
    const Case cases[] = {
        {matrix_transform_point, 1.0f, false},
        {matrix_transform3, p.w, false},
        {matrix_transform_point4, 1.0f, true},
        {matrix_transform4, p.w, true},
    };
    for (const Case& c : cases) {
        Vector out;
        c.transform(out, m, p);
        EXPECT_FLOAT_EQ(out.x, row(0, c.w_in));
        EXPECT_FLOAT_EQ(out.y, row(1, c.w_in));
        EXPECT_FLOAT_EQ(out.z, row(2, c.w_in));
        EXPECT_FLOAT_EQ(out.w, c.four_rows ? row(3, c.w_in) : 1.0f);
        Vector in_place = p;
        c.transform(in_place, m, in_place);
        EXPECT_EQ(0, std::memcmp(&in_place, &out, sizeof out));
    }
}

}  // namespace
