/*
 * Fills lookup tables of the four cubic basis weights, and optionally their derivatives, at evenly
 * spaced parameters. They are kept in two layouts: one Vector per step, and one float array per
 * weight for vectorised row loops.
 */
#include "tess/basis_tables.h"

Vector basis_table[EDGE_LENGTH];
Vector basis_derivative_table[EDGE_LENGTH];
float basis_columns[4][BASIS_COLUMN_LENGTH];
float basis_derivative_columns[4][BASIS_COLUMN_LENGTH];

// Transposes one step's weights: B0 goes to column 0, B1 to column 1, and so on, at index k.
static void store_columns(float (&columns)[4][BASIS_COLUMN_LENGTH], int32_t k, const Vector& b) {
    columns[0][k] = b.x;
    columns[1][k] = b.y;
    columns[2][k] = b.z;
    columns[3][k] = b.w;
}

constexpr float ONE_SIXTH = 0.1666667f;

static Vector bspline_basis(float t) {
    float t2 = t * t;
    float t3 = t2 * t;
    // The weights sum to 1; at t = 0 they are 1/6, 4/6, 1/6 and 0.
    return {(1.0f - 3.0f * t + 3.0f * t2 - t3) * ONE_SIXTH,
            (4.0f - 6.0f * t2 + 3.0f * t3) * ONE_SIXTH,
            (1.0f + 3.0f * t + 3.0f * t2 - 3.0f * t3) * ONE_SIXTH, t3 * ONE_SIXTH};
}

static Vector bspline_derivative(float t) {
    float t2 = t * t;
    return {(-3.0f + 6.0f * t - 3.0f * t2) * ONE_SIXTH, (9.0f * t2 - 12.0f * t) * ONE_SIXTH,
            (3.0f + 6.0f * t - 9.0f * t2) * ONE_SIXTH, 3.0f * t2 * ONE_SIXTH};
}

static Vector bezier_basis(float t) {
    float s = 1.0f - t;
    return {s * s * s, 3.0f * t * s * s, 3.0f * t * t * s, t * t * t};
}

static Vector bezier_derivative(float t) {
    float s = 1.0f - t;
    float t2 = t * t;
    return {-3.0f * s * s, 3.0f - 12.0f * t + 9.0f * t2, 6.0f * t - 9.0f * t2, 3.0f * t2};
}

void fill_basis_tables(int32_t n, int32_t bspline, int32_t with_derivatives) {
    const float h = 1.0f / (float)n;
    float t = 0.0f;
    // k runs to n inclusive, giving n + 1 entries. With n = 4, h = 0.25 and t is exactly 0, 0.25,
    // 0.5, 0.75 and 1, while other n may end slightly off 1.
    for (int32_t k = 0; k <= n; ++k) {
        basis_table[k] = bspline ? bspline_basis(t) : bezier_basis(t);
        store_columns(basis_columns, k, basis_table[k]);
        // Without derivatives, the derivative tables keep whatever an earlier call left in them.
        if (with_derivatives) {
            basis_derivative_table[k] = bspline ? bspline_derivative(t) : bezier_derivative(t);
            store_columns(basis_derivative_columns, k, basis_derivative_table[k]);
        }
        t += h;
    }
}
