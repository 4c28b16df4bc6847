#include "tess/tessellate_forward.h"

#include <cassert>

#include "geom/camera.h"
#include "geom/vertex_batch.h"
#include "settings/view_settings.h"
#include "surface/patch.h"
#include "surface/surface.h"
#include "tess/patch_grid.h"

// Forward differencing of a cubic curve in 3-D: after the set-up, each step
// along the parameter costs three additions per coordinate.

// For x, y and z in turn: the value f, then the first, second and third
// differences.
struct CubicDifferences {
    float x[4], y[4], z[4];
};

constexpr float CUBIC_ONE_SIXTH = 0.1666667f;

// One coordinate of a uniform cubic B-spline segment, power form
// a t^3 + b t^2 + c t + e, as differences for parameter step h.
static inline void bspline_coordinate_differences(float* out, float p0, float p1, float p2,
                                                  float p3, float h, float h2, float h3) {
    const float a = (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * CUBIC_ONE_SIXTH;
    const float b = (p0 - 2.0f * p1 + p2) * 0.5f;
    const float c = (p2 - p0) * 0.5f;
    const float e = (p0 + 4.0f * p1 + p2) * CUBIC_ONE_SIXTH;
    out[0] = e;
    out[1] = a * h3 + b * h2 + c * h;
    out[2] = 6.0f * a * h3 + 2.0f * b * h2;
    out[3] = 6.0f * a * h3;
}

// The segment with control points p0..p3 (x, y, z read; Vector or
// ControlPoint) for step h; h2 and h3 are h^2 and h^3.
template <typename Point>
static inline void bspline_difference_setup(CubicDifferences& out, const Point& p0,
                                            const Point& p1, const Point& p2, const Point& p3,
                                            float h, float h2, float h3) {
    bspline_coordinate_differences(out.x, p0.x, p1.x, p2.x, p3.x, h, h2, h3);
    bspline_coordinate_differences(out.y, p0.y, p1.y, p2.y, p3.y, h, h2, h3);
    bspline_coordinate_differences(out.z, p0.z, p1.z, p2.z, p3.z, h, h2, h3);
}

static inline void step_coordinate(float* d) {
    d[0] += d[1];
    d[1] += d[2];
    d[2] += d[3];
}

// Moves the curve one step on: f(k h) becomes f((k + 1) h).
static inline void step_differences(CubicDifferences& curve) {
    step_coordinate(curve.x);
    step_coordinate(curve.y);
    step_coordinate(curve.z);
}

static inline Vector difference_value(const CubicDifferences& curve, float w) {
    return {curve.x[0], curve.y[0], curve.z[0], w};
}

// Row curves of the points and of the normals, one per control row of the
// block, stepped in u. Rewritten for every patch.
static CubicDifferences row_curves[4];
static CubicDifferences normal_row_curves[4];

int32_t tessellate_patch_forward(Patch& patch, float s_start, float t_start, float s_end,
                                 float t_end) {
    const int32_t n = patch.subdivisions;
    assert(n >= 1 && n <= MAX_SUBDIVISIONS && "the grid holds EDGE_LENGTH x EDGE_LENGTH vertices");
    const float h = 1.0f / (float)n;
    const float h2 = h * h;
    const float h3 = h2 * h;
    const float s_step = (s_end - s_start) * h;
    const float t_step = (t_end - t_start) * h;

    const int32_t first_row = patch.last_row - 3;
    const int32_t first_column = patch.last_column - 3;
    for (int32_t r = 0; r < 4; ++r) {
        const int32_t at = (first_row + r) * patch.stride + first_column;
        const ControlPoint* p = patch.control_points + at;
        const Vector* m = patch.control_normals + at;
        bspline_difference_setup(row_curves[r], p[0], p[1], p[2], p[3], h, h2, h3);
        bspline_difference_setup(normal_row_curves[r], m[0], m[1], m[2], m[3], h, h2, h3);
    }

    set_vertex_transform(frame_transform);
    begin_vertex_batch();
    ScreenVertex* vertex = patch_grid;
    float sc = s_start;
    for (int32_t i = 0; i <= n; ++i) {
        Vector q[4], m[4];
        for (int32_t r = 0; r < 4; ++r) {
            q[r] = difference_value(row_curves[r], 1.0f);
            step_differences(row_curves[r]);
            m[r] = difference_value(normal_row_curves[r], 0.0f);
            step_differences(normal_row_curves[r]);
        }
        // Set up afresh from the row curves at every step in u, so rounding
        // builds up over at most n steps along each parameter.
        CubicDifferences column, normal_column;
        bspline_difference_setup(column, q[0], q[1], q[2], q[3], h, h2, h3);
        bspline_difference_setup(normal_column, m[0], m[1], m[2], m[3], h, h2, h3);
        float tc = t_start;
        for (int32_t j = 0; j <= n; ++j, ++vertex) {
            const Vector p = difference_value(column, 1.0f);
            Vector normal = difference_value(normal_column, 0.0f);
            step_differences(column);
            step_differences(normal_column);
            vector_normalize_fast(normal);
            finish_grid_vertex(*vertex, p, normal, sc, tc);
            tc += t_step;
        }
        sc += s_step;
    }
    end_vertex_batch();

    if (view_settings.gap_fill_mode != 0)
        store_patch_edges(patch);
    return emit_patch_mesh(patch);
}
