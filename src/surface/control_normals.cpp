#include "surface/control_normals.h"

#include "geom/vector.h"
#include "surface/surface.h"

namespace {

Vector difference(const ControlPoint& to, const ControlPoint& from) {
    return {to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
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
            vector_normalize(n);
            surface.control_normals[k] = n;
        }
    }
}
