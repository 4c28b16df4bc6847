#include "tests/tess/barrel_fixture.h"

#include <cmath>
#include <cstdlib>

#include "surface/control_normals.h"
#include "surface/patch.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double ARC = 0.5522847498;  // quarter circle as one cubic
// The world scale halves z against x and y: this keeps the barrel about as
// tall as it is wide on screen.
constexpr double RADIUS = 1.6;
constexpr double HEIGHT = 3.0;

struct Profile {
    double radius[4];
    double z[4];
};

// Column j of a ring of four Bezier quarter arcs (13 columns, the last the
// first again) at radius r and height z.
ControlPoint ring_point(int32_t j, double seam, double r, double z, double centre_y) {
    const int32_t quarter = j / 3 % 4;
    const int32_t k = j % 3;
    const double a0 = seam + quarter * PI / 2;
    const double a1 = a0 + PI / 2;
    double x, y;
    if (k == 0) {
        x = std::cos(a0);
        y = std::sin(a0);
    } else if (k == 1) {
        x = std::cos(a0) - ARC * std::sin(a0);
        y = std::sin(a0) + ARC * std::cos(a0);
    } else {
        x = std::cos(a1) + ARC * std::sin(a1);
        y = std::sin(a1) - ARC * std::cos(a1);
    }
    return {(float)(RADIUS * r * x), (float)(centre_y + RADIUS * r * y), (float)(1.0 + HEIGHT * z), 1.0f};
}

MeshPoints ring(const Profile& p, bool turned, double seam, float centre_y) {
    MeshPoints m{13, 4, {}};
    for (int32_t row = 0; row < 4; ++row) {
        const int32_t level = turned ? 3 - row : row;
        for (int32_t column = 0; column < 13; ++column)
            m.points.push_back(ring_point(turned ? 12 - column : column, seam,
                                          p.radius[level], p.z[level], centre_y));
    }
    return m;
}

}  // namespace

std::vector<MeshPoints> make_barrel(float centre_y, float seam_degrees) {
    const double seam = seam_degrees * PI / 180.0;
    const Profile lower = {{0.60, 0.80, 0.90, 0.90}, {-0.60, -0.45, -0.25, -0.05}};
    // From the shared circle up; turned, it runs top down and the other way
    // round, and its row 3 is the shared circle.
    const Profile upper = {{0.90, 0.90, 0.75, 0.55}, {-0.05, 0.30, 0.50, 0.60}};
    const Profile cap = {{0.00, 0.30, 0.55, 0.60}, {-0.75, -0.75, -0.70, -0.60}};
    return {ring(lower, false, seam, centre_y), ring(upper, true, seam, centre_y),
            ring(cap, false, seam, centre_y)};
}

MeshPoints make_periodic_ring(float centre_y) {
    MeshPoints m{7, 5, {}};
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t column = 0; column < 7; ++column) {
            const double a = (column % 4) * PI / 2 - 5 * PI / 6;
            const double r = 1.0 - 0.15 * (row - 2) * (row - 2);
            m.points.push_back({(float)(r * std::cos(a)), (float)(centre_y + r * std::sin(a)),
                                (float)(1.0 + 0.9 * (row - 2)), 1.0f});
        }
    return m;
}

void install_surface_set(const std::vector<MeshPoints>& meshes) {
    release_surfaces();
    surfaces = (Surface*)std::calloc(meshes.size(), sizeof(Surface));
    surface_count = (int32_t)meshes.size();
    for (size_t i = 0; i < meshes.size(); ++i) {
        const MeshPoints& m = meshes[i];
        Surface& s = surfaces[i];
        const size_t count = m.points.size();
        s.columns = m.columns;
        s.rows = m.rows;
        s.control_points = (ControlPoint*)std::calloc(count, sizeof(ControlPoint));
        s.control_normals = (Vector*)std::calloc(count, sizeof(Vector));
        for (size_t k = 0; k < count; ++k)
            s.control_points[k] = m.points[k];
        compute_control_normals(s);
        const size_t patches = (size_t)(m.columns - 3) * (size_t)(m.rows - 3);
        s.patches = (Patch*)std::calloc(patches, sizeof(Patch));
        for (size_t k = 0; k < patches; ++k) {
            s.patches[k].control_points = s.control_points;
            s.patches[k].control_normals = s.control_normals;
            s.patches[k].stride = s.columns;
        }
    }
}
