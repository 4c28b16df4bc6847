#include "surface/control_normals.h"

#include <algorithm>

#include "geom/vector.h"
#include "surface/surface.h"

namespace {

// How far (in grid steps) a point with no direction of its own looks for
// neighbours that give one: a bicubic patch spans three.
constexpr int32_t POLE_REACH = 3;

Vector difference(const ControlPoint& to, const ControlPoint& from) {
    return {to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
}

bool is_zero(const Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The direction of increasing column (axis 0) or row (axis 1) near point
// (i, j): the nearest line of points across that axis (the point's own
// first, then one step to either side, ...) whose points at distance w on
// either side differ, nearest w first. Zero when none within POLE_REACH.
Vector nearest_tangent(const Surface& surface, int32_t i, int32_t j, int axis) {
    const int32_t columns = surface.columns;
    const int32_t rows = surface.rows;
    const ControlPoint* points = surface.control_points;
    auto at = [&](int32_t row, int32_t column) -> const ControlPoint& {
        return points[std::clamp(row, 0, rows - 1) * columns + std::clamp(column, 0, columns - 1)];
    };
    for (int32_t d = 0; d <= POLE_REACH; ++d) {
        for (int32_t w = 1; w <= POLE_REACH; ++w) {
            // Both lines at distance d together, so neither side is favoured.
            Vector sum = {};
            for (int32_t side : {-d, d}) {
                Vector t = axis == 0 ? difference(at(i + side, j + w), at(i + side, j - w))
                                     : difference(at(i + w, j + side), at(i - w, j + side));
                sum.x += t.x;
                sum.y += t.y;
                sum.z += t.z;
                if (d == 0) break;
            }
            if (!is_zero(sum)) return sum;
        }
    }
    return {};
}

}  // namespace

void compute_control_normals(Surface& surface) {
    const int32_t columns = surface.columns;
    const int32_t rows = surface.rows;
    if (columns < MIN_MESH_SIZE || rows < MIN_MESH_SIZE) return;
    const ControlPoint* points = surface.control_points;

    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            const int32_t k = i * columns + j;
            const ControlPoint& p = points[k];
            // At an edge the missing neighbour's difference is replaced by
            // the one to the opposite neighbour, reversed, so edges and
            // corners need no wrapping.
            Vector right = j < columns - 1 ? difference(points[k + 1], p)
                                           : difference(p, points[k - 1]);
            Vector down = i < rows - 1 ? difference(points[k + columns], p)
                                       : difference(p, points[k - columns]);
            Vector left = j > 0 ? difference(points[k - 1], p) : difference(p, points[k + 1]);
            Vector up = i > 0 ? difference(points[k - columns], p)
                              : difference(p, points[k + columns]);

            Vector a = {}, b = {}, c = {}, d = {};
            vector_cross(a, right, down);
            vector_cross(b, down, left);
            vector_cross(c, left, up);
            vector_cross(d, up, right);
            Vector n = {(a.x + b.x + c.x + d.x) * 0.25f,
                        (a.y + b.y + c.y + d.y) * 0.25f,
                        (a.z + b.z + c.z + d.z) * 0.25f,
                        0.0f};
            // Coinciding neighbours (a pole, where a patch edge shrinks to a
            // point) leave no direction here; take the tangents from the
            // nearest points that give one, in the same orientation (column
            // direction across row direction).
            if ((n.y * n.y + n.z * n.z) + n.x * n.x == 0.0f) {
                const Vector along_row = nearest_tangent(surface, i, j, 0);
                const Vector along_column = nearest_tangent(surface, i, j, 1);
                vector_cross(n, along_row, along_column);
                n.w = 0.0f;
            }
            vector_normalize(n);
            surface.control_normals[k] = n;
        }
    }
}
