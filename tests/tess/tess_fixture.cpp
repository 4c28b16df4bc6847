/*
 * Builds in-memory control meshes for the tessellation tests and resets the shared frame state
 * before each TessFrame test. make_surface fills the points row by row and points every patch and
 * the Surface at the same vector storage. A TestSurface must therefore outlive its Surface, and
 * its vectors must not be resized afterwards.
 */
#include "tests/tess/tess_fixture.h"

#include "geom/camera.h"
#include "settings/view_settings.h"
#include "surface/control_normals.h"

void make_surface(TestSurface& out, int32_t columns, int32_t rows,
                  const std::function<ControlPoint(int32_t, int32_t)>& point) {
    out.points.clear();
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) out.points.push_back(point(c, r));
    out.normals.assign(out.points.size(), Vector{0, 0, 0, 0});
    // At least 4 x 4 points are needed for a patch. For example, 7 x 5 points give (7 - 3) * (5 -
    // 3) = 8 records, one per B-spline window.
    const int32_t patch_count = columns >= 4 && rows >= 4 ? (columns - 3) * (rows - 3) : 0;
    out.patches.assign(patch_count, Patch{});
    for (Patch& p : out.patches) {
        p.control_points = out.points.data();
        p.control_normals = out.normals.data();
        // stride is the row length in points, so a patch steps from one row of control points to
        // the next by columns.
        p.stride = columns;
    }
    out.surface = Surface{columns, rows, out.points.data(), out.normals.data(),
                          patch_count ? out.patches.data() : nullptr};
    // Normals start zeroed and are computed from the points, so every point must be filled in
    // before this call.
    compute_control_normals(out.surface);
}

void make_wall(TestSurface& out, int32_t columns, int32_t rows, float y, float half) {
    make_surface(out, columns, rows, [&](int32_t c, int32_t r) {
        return ControlPoint{-half + 2 * half * c / (columns - 1), y,
                            1 - half + 2 * half * r / (rows - 1), 1};
    });
}

void TessFrame::SetUp() {
    // Clears every setting before choosing the ones the tests rely on. The frame transform is
    // built after the start view is set, so culling and projection use the start-up eye.
    view_settings = ViewSettings{};
    view_settings.screen_width = 640.0f;
    view_settings.screen_height = 480.0f;
    view_settings.subdivision_level = 6;
    view_settings.use_control_normals = 1;
    view_settings.bspline = 1;
    set_start_view();
    build_frame_transform();
    rast_calls.clear();
    fake_time_ms = 0;
}
