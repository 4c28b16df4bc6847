#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <vector>

#include "surface/control_normals.h"
#include "surface/surface.h"
#include "test_files.h"

namespace {

TEST(ControlNormals, FlatMeshFacesUp) {
    // Columns along +x, rows along +y, unevenly spaced, in the plane z = 0.
    const int32_t columns = 4, rows = 3;
    const float xs[] = {-2, -1, 0.5f, 3};
    const float ys[] = {1, 1.25f, 4};
    std::vector<float> xyz;
    for (float y : ys)
        for (float x : xs) xyz.insert(xyz.end(), {x, y, 0});
    install_surfaces({{columns, rows, xyz}});
    for (int32_t k = 0; k < columns * rows; ++k) {
        const Vector& n = surfaces[0].control_normals[k];
        EXPECT_EQ(n.x, 0.0f) << k;
        EXPECT_EQ(n.y, 0.0f) << k;
        EXPECT_FLOAT_EQ(n.z, 1.0f) << k;  // the length is rounded once
        EXPECT_EQ(n.w, 0.0f) << k;
    }
    release_surfaces();
}

TEST(ControlNormals, TiltedPlane) {
    // z = x - 2y: the normal is (-1, 2, 1) / sqrt(6) at every point, edges
    // and corners included; a wrong replacement sign would tip it.
    std::vector<float> xyz;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) xyz.insert(xyz.end(), {(float)j, (float)i, (float)(j - 2 * i)});
    install_surfaces({{3, 3, xyz}});
    const float s = 1.0f / std::sqrt(6.0f);
    for (int32_t k = 0; k < 9; ++k) {
        const Vector& n = surfaces[0].control_normals[k];
        EXPECT_NEAR(n.x, -s, 1e-6f) << k;
        EXPECT_NEAR(n.y, 2 * s, 1e-6f) << k;
        EXPECT_NEAR(n.z, s, 1e-6f) << k;
    }
    release_surfaces();
}

// At an edge the missing difference is the opposite one reversed: the same
// as an inner point whose missing neighbour is the point reflection of the
// opposite one. A bumpy integer mesh keeps every difference exact, so the
// edge normals of the mesh and the inner normals of the mesh grown by one
// reflected ring must agree bit for bit.
TEST(ControlNormals, EdgesMatchReflectedNeighbours) {
    const int32_t columns = 4, rows = 3;
    const int heights[rows][columns] = {{0, 3, -1, 2}, {1, -2, 4, 0}, {-3, 1, 0, 5}};
    auto point = [&](int32_t i, int32_t j) {
        return std::vector<float>{(float)(2 * j + (i % 2)), (float)(3 * i - j),
                                  (float)heights[i][j]};
    };
    std::vector<float> mesh;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            auto p = point(i, j);
            mesh.insert(mesh.end(), p.begin(), p.end());
        }

    // Grown mesh: rows -1..rows, columns -1..columns; outer points are
    // 2 P - Q for P on the edge and Q its inner neighbour (corners unused).
    auto grown_point = [&](int32_t i, int32_t j) {
        const int32_t ci = std::clamp(i, 0, rows - 1), cj = std::clamp(j, 0, columns - 1);
        const int32_t qi = i < 0 ? 1 : i >= rows ? rows - 2 : ci;
        const int32_t qj = j < 0 ? 1 : j >= columns ? columns - 2 : cj;
        auto p = point(ci, cj);
        if (qi == ci && qj == cj) return p;
        auto q = point(qi, qj);
        return std::vector<float>{2 * p[0] - q[0], 2 * p[1] - q[1], 2 * p[2] - q[2]};
    };
    std::vector<float> grown;
    for (int32_t i = -1; i <= rows; ++i)
        for (int32_t j = -1; j <= columns; ++j) {
            auto p = grown_point(i, j);
            grown.insert(grown.end(), p.begin(), p.end());
        }

    install_surfaces({{columns, rows, mesh}, {columns + 2, rows + 2, grown}});
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            const Vector& edge = surfaces[0].control_normals[i * columns + j];
            const Vector& inner = surfaces[1].control_normals[(i + 1) * (columns + 2) + j + 1];
            EXPECT_EQ(edge.x, inner.x) << i << "," << j;
            EXPECT_EQ(edge.y, inner.y) << i << "," << j;
            EXPECT_EQ(edge.z, inner.z) << i << "," << j;
            EXPECT_NEAR(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z, 1.0f, 1e-6f);
        }
    release_surfaces();
}

// A quarter dome whose first row shrinks to the pole, laid into the mesh
// four ways (the pole as first or last row, first or last column). The
// pole's neighbours along it coincide, which left its normals zero and the
// patch dark there; now every normal is a unit vector within 25 degrees of
// the sphere's, facing the same side as the rest of the mesh.
TEST(ControlNormals, PoleGetsTheNeighboursDirection) {
    const float step = 3.14159265f / 6.0f;  // 30 degrees
    auto sphere = [&](int32_t ring, int32_t around) {
        const float theta = ring * step, phi = around * step;
        return std::vector<float>{std::sin(theta) * std::cos(phi),
                                  std::sin(theta) * std::sin(phi), std::cos(theta)};
    };
    struct Layout {
        const char* name;
        bool transpose, flip;
    };
    const Layout layouts[] = {{"pole row first", false, false},
                              {"pole row last", false, true},
                              {"pole column first", true, false},
                              {"pole column last", true, true}};
    for (const Layout& layout : layouts) {
        // Mesh position (i, j) -> dome (ring, around).
        auto dome_of = [&](int32_t i, int32_t j) {
            int32_t ring = layout.transpose ? j : i, around = layout.transpose ? i : j;
            if (layout.flip) ring = 3 - ring;
            return std::pair<int32_t, int32_t>{ring, around};
        };
        std::vector<float> xyz;
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t j = 0; j < 4; ++j) {
                auto [ring, around] = dome_of(i, j);
                auto p = sphere(ring, around);
                xyz.insert(xyz.end(), p.begin(), p.end());
            }
        install_surfaces({{4, 4, xyz}});
        // The side the mesh faces, from an ordinary inner point.
        const Vector& inner = surfaces[0].control_normals[1 * 4 + 2];
        const float side = inner.x * xyz[6 * 3] + inner.y * xyz[6 * 3 + 1] +
                           inner.z * xyz[6 * 3 + 2] > 0 ? 1.0f : -1.0f;
        for (int32_t k = 0; k < 16; ++k) {
            const Vector& n = surfaces[0].control_normals[k];
            auto [ring, around] = dome_of(k / 4, k % 4);
            auto r = sphere(ring, around);
            EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << layout.name << " " << k;
            EXPECT_GT(side * (n.x * r[0] + n.y * r[1] + n.z * r[2]), std::cos(25 * step / 30))
                << layout.name << " point " << k << " (ring " << ring << ")";
        }
        release_surfaces();
    }
}

}  // namespace
