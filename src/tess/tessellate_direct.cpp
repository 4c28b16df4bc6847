#include "tess/tessellate_direct.h"

#include "app/view_settings.h"
#include "geom/camera.h"
#include "geom/matrix.h"
#include "geom/vertex_batch.h"
#include "surface/surface.h"
#include "tess/basis_tables.h"
#include "tess/grid_vertex.h"
#include "tess/patch.h"
#include "tess/patch_edges.h"
#include "tess/patch_grid.h"
#include "tess/patch_mesh.h"

// One coordinate of the patch's 4 x 4 block: element (r, c) from block row r,
// column c.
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

static inline float dot4(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The grid loops, with the normal source fixed at compile time so that the
// inner loop has no branch for it.
template <bool CONTROL_NORMALS>
static void evaluate_grid(const Matrix (&block)[6], int32_t n, float s_start, float t_start,
                          float s_step, float t_step) {
    const Matrix& x = block[0];
    const Matrix& y = block[1];
    const Matrix& z = block[2];
    ScreenVertex* vertex = patch_grid;
    float sc = s_start;
    for (int32_t i = 0; i <= n; ++i) {
        const Vector& bu = basis_table[i];
        Vector qx, qy, qz, mx, my, mz;
        matrix_transform4(qx, x, bu);
        matrix_transform4(qy, y, bu);
        matrix_transform4(qz, z, bu);
        if (CONTROL_NORMALS) {
            matrix_transform4(mx, block[3], bu);
            matrix_transform4(my, block[4], bu);
            matrix_transform4(mz, block[5], bu);
        } else {
            // u-derivatives of the row curves.
            const Vector& du = basis_derivative_table[i];
            matrix_transform4(mx, x, du);
            matrix_transform4(my, y, du);
            matrix_transform4(mz, z, du);
        }
        float tc = t_start;
        for (int32_t j = 0; j <= n; ++j, ++vertex) {
            const Vector& bv = basis_table[j];
            const Vector p = {dot4(qx, bv), dot4(qy, bv), dot4(qz, bv), 1.0f};
            Vector normal;
            if (CONTROL_NORMALS) {
                normal = {dot4(mx, bv), dot4(my, bv), dot4(mz, bv), 0.0f};
            } else {
                const Vector& dv = basis_derivative_table[j];
                const Vector pv = {dot4(qx, dv), dot4(qy, dv), dot4(qz, dv), 0.0f};
                const Vector pu = {dot4(mx, bv), dot4(my, bv), dot4(mz, bv), 0.0f};
                normal.w = 0.0f;
                vector_cross(normal, pu, pv);
            }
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
