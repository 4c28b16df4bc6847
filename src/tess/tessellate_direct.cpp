#include "tess/tessellate_direct.h"

#include <cassert>

#include "geom/camera.h"
#include "geom/matrix.h"
#include "geom/vertex_batch.h"
#include "settings/view_settings.h"
#include "surface/patch.h"
#include "surface/surface.h"
#include "tess/patch_grid.h"

// Cubic basis weights at the n + 1 parameter steps of a patch grid, shared
// by both parameters: entry k holds B0..B3 (x, y, z, w) at t_k.
static Vector basis_table[EDGE_LENGTH];
static Vector basis_derivative_table[EDGE_LENGTH];  // B0'..B3'; only for poly normals

// The same weights by function: basis_columns[f][k] is Bf at t_k (and
// likewise for the derivatives), so that a whole row of grid points is a
// loop over k that the compiler turns into vector arithmetic. Rows are padded
// to whole groups of four; entries past n hold finite leftovers.
constexpr int32_t BASIS_GROUP = 4;
constexpr int32_t BASIS_COLUMN_LENGTH = (EDGE_LENGTH + BASIS_GROUP - 1) / BASIS_GROUP * BASIS_GROUP;
static float basis_columns[4][BASIS_COLUMN_LENGTH];
static float basis_derivative_columns[4][BASIS_COLUMN_LENGTH];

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

// Entries 0..n of basis_table, and of basis_derivative_table when
// with_derivatives is set, for the uniform cubic B-spline (bspline set) or the
// Bezier basis. t_k grows by repeated addition of h = 1 / n. 1 <= n <= 20.
static void fill_basis_tables(int32_t n, int32_t bspline, int32_t with_derivatives) {
    const float h = 1.0f / (float)n;
    float t = 0.0f;
    for (int32_t k = 0; k <= n; ++k) {
        basis_table[k] = bspline ? bspline_basis(t) : bezier_basis(t);
        store_columns(basis_columns, k, basis_table[k]);
        if (with_derivatives) {
            basis_derivative_table[k] = bspline ? bspline_derivative(t) : bezier_derivative(t);
            store_columns(basis_derivative_columns, k, basis_derivative_table[k]);
        }
        t += h;
    }
}

// The patch's 4 x 4 block, one matrix per coordinate: element (r, c) from
// block row r, column c.
template <typename Point>
static void load_block(Matrix& x, Matrix& y, Matrix& z, const Point* mesh, int32_t stride,
                       int32_t first_row, int32_t first_column) {
    for (int32_t r = 0; r < 4; ++r) {
        const Point* row = mesh + (first_row + r) * stride + first_column;
        for (int32_t c = 0; c < 4; ++c) {
            x.m[4 * r + c] = row[c].x;
            y.m[4 * r + c] = row[c].y;
            z.m[4 * r + c] = row[c].z;
        }
    }
}

// One row of grid points (fixed u, every v) in structure-of-arrays form.
struct GridRow {
    float x[BASIS_COLUMN_LENGTH], y[BASIS_COLUMN_LENGTH], z[BASIS_COLUMN_LENGTH];
    float nx[BASIS_COLUMN_LENGTH], ny[BASIS_COLUMN_LENGTH], nz[BASIS_COLUMN_LENGTH];
};

// out[k] = q . (w0[k], w1[k], w2[k], w3[k]) for k = 0..n, in whole groups of
// four (the padding is computed and never used): the row curve's
// coefficients q against the weights at every step, summed in the order of a
// dot product so the result is the same as one evaluated alone.
static inline void weigh_row(float* out, const Vector& q,
                             const float (&w)[4][BASIS_COLUMN_LENGTH], int32_t n) {
    for (int32_t k0 = 0; k0 <= n; k0 += BASIS_GROUP)
        for (int32_t k = k0; k < k0 + BASIS_GROUP; ++k)
            out[k] = q.x * w[0][k] + q.y * w[1][k] + q.z * w[2][k] + q.w * w[3][k];
}

// Scales the normals of a row to unit length, as vector_normalize_fast does.
static inline void normalize_row(GridRow& row, int32_t n) {
    for (int32_t k0 = 0; k0 <= n; k0 += BASIS_GROUP)
        for (int32_t k = k0; k < k0 + BASIS_GROUP; ++k) {
            const float f = fast_inverse_sqrt((row.ny[k] * row.ny[k] + row.nz[k] * row.nz[k]) +
                                              row.nx[k] * row.nx[k]);
            row.nx[k] *= f;
            row.ny[k] *= f;
            row.nz[k] *= f;
        }
}

// The grid, a row of constant u at a time: first the row's points and
// normals for every v (loops over the basis columns, vectorised), then each
// vertex's projection and lighting. The normal source is fixed at compile
// time so that the loops have no branch for it.
template <bool CONTROL_NORMALS>
static void evaluate_grid(const Matrix (&block)[6], int32_t n, float s_start, float t_start,
                          float s_step, float t_step) {
    GridRow row;
    ScreenVertex* vertex = patch_grid;
    float sc = s_start;
    for (int32_t i = 0; i <= n; ++i) {
        // Row curves at u: for each control row, the cubic's value.
        const Vector& bu = basis_table[i];
        Vector qx, qy, qz, mx, my, mz;
        matrix_transform4(qx, block[0], bu);
        matrix_transform4(qy, block[1], bu);
        matrix_transform4(qz, block[2], bu);
        weigh_row(row.x, qx, basis_columns, n);
        weigh_row(row.y, qy, basis_columns, n);
        weigh_row(row.z, qz, basis_columns, n);
        if (CONTROL_NORMALS) {
            matrix_transform4(mx, block[3], bu);
            matrix_transform4(my, block[4], bu);
            matrix_transform4(mz, block[5], bu);
            weigh_row(row.nx, mx, basis_columns, n);
            weigh_row(row.ny, my, basis_columns, n);
            weigh_row(row.nz, mz, basis_columns, n);
        } else {
            // Pu from the u-derivatives of the row curves, Pv from the
            // v-derivative weights; the normal is Pu x Pv.
            const Vector& du = basis_derivative_table[i];
            matrix_transform4(mx, block[0], du);
            matrix_transform4(my, block[1], du);
            matrix_transform4(mz, block[2], du);
            float ux[BASIS_COLUMN_LENGTH], uy[BASIS_COLUMN_LENGTH], uz[BASIS_COLUMN_LENGTH];
            float vx[BASIS_COLUMN_LENGTH], vy[BASIS_COLUMN_LENGTH], vz[BASIS_COLUMN_LENGTH];
            weigh_row(ux, mx, basis_columns, n);
            weigh_row(uy, my, basis_columns, n);
            weigh_row(uz, mz, basis_columns, n);
            weigh_row(vx, qx, basis_derivative_columns, n);
            weigh_row(vy, qy, basis_derivative_columns, n);
            weigh_row(vz, qz, basis_derivative_columns, n);
            for (int32_t k0 = 0; k0 <= n; k0 += BASIS_GROUP)
                for (int32_t k = k0; k < k0 + BASIS_GROUP; ++k) {
                    row.nx[k] = uy[k] * vz[k] - uz[k] * vy[k];
                    row.ny[k] = uz[k] * vx[k] - ux[k] * vz[k];
                    row.nz[k] = ux[k] * vy[k] - uy[k] * vx[k];
                }
        }
        normalize_row(row, n);

        float tc = t_start;
        for (int32_t j = 0; j <= n; ++j, ++vertex) {
            const Vector p = {row.x[j], row.y[j], row.z[j], 1.0f};
            const Vector normal = {row.nx[j], row.ny[j], row.nz[j], 0.0f};
            finish_grid_vertex(*vertex, p, normal, sc, tc);
            tc += t_step;
        }
        sc += s_step;
    }
}

int32_t tessellate_patch_direct(Patch& patch, float s_start, float t_start, float s_end,
                                float t_end) {
    const ViewSettings& vs = view_settings;
    const int32_t n = patch.subdivisions;
    assert(n >= 1 && n <= MAX_SUBDIVISIONS && "the grid holds EDGE_LENGTH x EDGE_LENGTH vertices");
    const float h = 1.0f / (float)n;
    const bool control_normals = vs.use_control_normals != 0;
    fill_basis_tables(n, vs.bspline, !control_normals);
    const float s_step = (s_end - s_start) * h;
    const float t_step = (t_end - t_start) * h;

    const int32_t first_row = patch.last_row - 3;
    const int32_t first_column = patch.last_column - 3;
    Matrix block[6];
    load_block(block[0], block[1], block[2], patch.control_points, patch.stride, first_row,
               first_column);
    if (control_normals)
        load_block(block[3], block[4], block[5], patch.control_normals, patch.stride, first_row,
                   first_column);

    set_vertex_transform(frame_transform);
    begin_vertex_batch();
    if (control_normals)
        evaluate_grid<true>(block, n, s_start, t_start, s_step, t_step);
    else
        evaluate_grid<false>(block, n, s_start, t_start, s_step, t_step);
    end_vertex_batch();

    if (vs.gap_fill_mode != 0)
        store_patch_edges(patch);
    return emit_patch_mesh(patch);
}
