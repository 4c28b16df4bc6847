/*
 * Checks the matrix library against hand-worked values: the perspective, frustum, viewport and
 * rotation builders, full and affine products, transpose and four vector transforms. Element i is
 * row i / 4, column i % 4. Products, transposes and transforms are also run with the output
 * aliasing an input, and must match the separate result exactly.
 */
#include "geom/matrix.h"

#include <algorithm>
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
    // 1.0471979 rad is 60°, so f = 1/tan 30° = 1.7320508. Element 0 is f / aspect ≈ 1.29904, and
    // element 5 is −f. Element 10 is (far + near)/(near − far) = −1001/999, element 11 is 2 far
    // near/(near − far) = −2000/999, and element 14 puts −z into w.
    matrix_perspective(m, 1.0471979f, 640.0f / 480.0f, 1.0f, 1000.0f);
    expect_elements(m, {{0, 1.2990376f}, {5, -1.7320502f}, {10, -1.0020020f}, {11, -2.0020020f},
                        {14, -1.0f}});
}

TEST(MatrixBuild, FrustumNegatesOnlyTheYScale) {
    Matrix m;
    // With l −1, r 3, b −2, t 4, n 2, f 10: 2n/(r − l) = 1 and (r + l)/(r − l) = 0.5, then −2n/(t
    // − b) = −4/6 but (t + b)/(t − b) = +2/6. Element 10 is −12/8 and element 11 is −40/8.
    matrix_frustum(m, -1.0f, 3.0f, -2.0f, 4.0f, 2.0f, 10.0f);
    expect_elements(m, {{0, 1.0f}, {2, 0.5f}, {5, -4.0f / 6.0f}, {6, 2.0f / 6.0f},
                        {10, -1.5f}, {11, -5.0f}, {14, -1.0f}});
}

TEST(MatrixBuild, ViewportMapsUnitCubeToScreen) {
    Matrix m;
    // Half-width 320 and half-height 240 serve as both scale and offset. Depth scales by (65535 −
    // 1)/2 = 32767 and shifts by (65535 + 1)/2 = 32768, so −1 maps to 1 and +1 maps to 65535.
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
        // A quarter turn. The 1e-6 tolerance absorbs cos(π/2) rounding to a small nonzero value.
        c.build(m, 1.5707964f);
        Vector out;
        matrix_transform_point(out, m, c.from);
        EXPECT_NEAR(out.x, c.to.x, 1e-6f);
        EXPECT_NEAR(out.y, c.to.y, 1e-6f);
        EXPECT_NEAR(out.z, c.to.z, 1e-6f);
    }
}

// m[1] is 0.5 while m[4] is 0, so the matrix is not symmetric and a transpose that changed nothing
// would fail.
Matrix sample(float base) {
    Matrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = base + static_cast<float>(i * i % 7) - 0.5f * static_cast<float>(i);
    return m;
}

Matrix from_rows(std::initializer_list<float> values) {
    Matrix m;
    std::copy(values.begin(), values.end(), m.m);
    return m;
}

// Small whole numbers: every product is exact, and the expected values were
// worked out by hand (row r of the first times column c of the second).
const Matrix A = from_rows({1, 2, 0, -1, 0, 1, 3, 2, 2, 0, 1, 0, 1, -1, 0, 2});
const Matrix B = from_rows({3, 0, 1, 0, 1, 2, 0, -2, 0, 1, -1, 1, 2, 0, 0, 1});

void expect_matrix(const Matrix& m, const Matrix& expected, float tolerance, const char* what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected.m[i], tolerance) << what << ", element (" << i / 4 << "," << i % 4 << ")";
}

// a x b is expected, into a third matrix and into either input.
void expect_product(void (*multiply)(Matrix&, const Matrix&, const Matrix&), const Matrix& a,
                    const Matrix& b, const Matrix& expected) {
    // Tolerance is 0, so writing into either input must give exactly the separate product. A
    // multiply that overwrote an input element before it had read it all would fail.
    Matrix out, left = a, right = b;
    multiply(out, a, b);
    multiply(left, left, b);
    multiply(right, a, right);
    expect_matrix(out, expected, 0.0f, "a x b");
    expect_matrix(left, expected, 0.0f, "a x b into a");
    expect_matrix(right, expected, 0.0f, "a x b into b");
}

TEST(MatrixMultiply, ProductsOfKnownMatricesWhicheverTheOutput) {
    // For example, element (0, 0) of A × B is (1, 2, 0, −1)·(3, 1, 0, 2) = 3 + 2 − 2 = 3.
    expect_product(matrix_multiply, A, B, from_rows({3, 4, 1, -5, 5, 5, -3, 3, 6, 1, 1, 1, 6, -2, 1, 4}));
    expect_product(matrix_multiply, B, A, from_rows({5, 6, 1, -3, -1, 6, 6, -1, -1, 0, 2, 4, 3, 3, 0, 0}));
}

// Applying A x B is applying B, then A; a matrix times its inverse is the
// identity (the inverse of a scale, turn and shift built from the inverse
// steps in the reverse order).
TEST(MatrixMultiply, ComposesTransformsAndUndoesThemWithTheInverse) {
    Matrix scale, turn, shift, m;
    matrix_scale(scale, 2.0f, 4.0f, 0.5f);
    matrix_rotation_y(turn, 0.7f);
    matrix_translation(shift, 3.0f, -1.0f, 5.0f);
    matrix_multiply(m, turn, scale);
    // m = shift × (turn × scale), which applies to a point scale first, then turn, then shift.
    matrix_multiply(m, shift, m);

    const Vector p = {1.0f, 2.0f, -3.0f, 1.0f};
    Vector step, whole;
    matrix_transform_point(step, scale, p);
    matrix_transform_point(step, turn, step);
    matrix_transform_point(step, shift, step);
    matrix_transform_point(whole, m, p);
    EXPECT_NEAR(whole.x, step.x, 1e-5f);
    EXPECT_NEAR(whole.y, step.y, 1e-5f);
    EXPECT_NEAR(whole.z, step.z, 1e-5f);
    // A turn about y leaves y alone: 2 × 4 − 1 = 7.
    EXPECT_NEAR(whole.y, 2.0f * 4.0f - 1.0f, 1e-6f) << "y only scaled and shifted";

    Matrix unscale, unturn, unshift, inverse, product, identity;
    matrix_scale(unscale, 0.5f, 0.25f, 2.0f);
    matrix_rotation_y(unturn, -0.7f);
    matrix_translation(unshift, -3.0f, 1.0f, -5.0f);
    matrix_multiply(inverse, unturn, unshift);
    // inverse = unscale × unturn × unshift, which undoes the shift first and the scale last.
    matrix_multiply(inverse, unscale, inverse);
    matrix_identity(identity);
    matrix_multiply(product, m, inverse);
    expect_matrix(product, identity, 1e-5f, "M x inverse(M)");
    matrix_multiply(product, inverse, m);
    expect_matrix(product, identity, 1e-5f, "inverse(M) x M");
    // The affine form applies here because both m and inverse have the bottom row (0, 0, 0, 1).
    matrix_multiply_affine(product, m, inverse);
    expect_matrix(product, identity, 1e-5f, "affine M x inverse(M)");
}

TEST(MatrixMultiply, AffineIgnoresBottomRowsAndMayOverwriteEitherInput) {
    // A x B with both bottom rows read as (0, 0, 0, 1).
    expect_product(matrix_multiply_affine, A, B, from_rows({5, 4, 1, -5, 1, 5, -3, 3, 6, 1, 1, 1, 0, 0, 0, 1}));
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
    // A times (2, -1, 0.5, w): rows give (-1, 2.5, 4.5, 5) for w = 1 and
    // (-3, 6.5, 4.5, 9) for w = 3.
    const Vector p = {2.0f, -1.0f, 0.5f, 3.0f};
    struct Case {
        Vector& (*transform)(Vector&, const Matrix&, const Vector&);
        Vector expected;
    };
    // The point forms read w as 1 although p has 3, while transform3 and transform4 use it. point4
    // and transform4 write row 3 into w, while the other two write 1.
    const Case cases[] = {
        {matrix_transform_point, {-1.0f, 2.5f, 4.5f, 1.0f}},
        {matrix_transform3, {-3.0f, 6.5f, 4.5f, 1.0f}},
        {matrix_transform_point4, {-1.0f, 2.5f, 4.5f, 5.0f}},
        {matrix_transform4, {-3.0f, 6.5f, 4.5f, 9.0f}},
    };
    for (const Case& c : cases) {
        Vector out;
        c.transform(out, A, p);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
        EXPECT_EQ(out.w, c.expected.w);
        Vector in_place = p;
        c.transform(in_place, A, in_place);
        EXPECT_EQ(0, std::memcmp(&in_place, &out, sizeof out));
    }
}

}  // namespace
