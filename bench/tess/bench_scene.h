// The start view and a bumpy 7 x 7 mesh in plain view ahead: 16 B-spline
// patches, all on the screen.
#pragma once

#include <cmath>
#include <vector>

#include "geom/camera.h"
#include "settings/view_settings.h"
#include "surface/control_normals.h"
#include "surface/patch.h"
#include "surface/surface.h"

struct BenchMesh {
    std::vector<ControlPoint> points;
    std::vector<Vector> normals;
    std::vector<Patch> patches;
    Surface surface;
};

inline void set_bench_view(int32_t width, int32_t height) {
    view_settings.screen_width = (float)width;
    view_settings.screen_height = (float)height;
    view_settings.bspline = 1;
    view_settings.specular = 1;
    view_settings.environment_map = 1;
    view_settings.gap_fill_mode = 1;
    set_start_view();
    build_frame_transform();
}

inline void make_bench_mesh(BenchMesh& m) {
    const int32_t side = 7;
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c)
            m.points.push_back({-1.2f + 0.4f * c, 3.0f + 0.15f * std::sin(1.3f * c + 0.7f * r),
                                0.1f + 0.3f * r, 1.0f});
    m.normals.resize(m.points.size());
    m.patches.resize((side - 3) * (side - 3));
    for (size_t k = 0; k < m.patches.size(); ++k) {
        Patch& p = m.patches[k];
        p.control_points = m.points.data();
        p.control_normals = m.normals.data();
        p.stride = side;
        p.last_column = (int32_t)(k % (side - 3)) + 3;
        p.last_row = (int32_t)(k / (side - 3)) + 3;
    }
    m.surface = Surface{side, side, m.points.data(), m.normals.data(), m.patches.data()};
    compute_control_normals(m.surface);
}

// Per-patch work of one kind: 0 direct with control normals, 1 direct with
// poly normals, 2 forward differencing.
enum : int { DIRECT_CONTROL = 0, DIRECT_POLY = 1, FORWARD = 2 };
