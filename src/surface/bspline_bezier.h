// A uniform cubic B-spline mesh as the Bezier mesh that draws the same
// surface, and back again for a change made to that Bezier mesh.
#pragma once

#include <cstdint>
#include <vector>

// Bezier points along one side of a B-spline side of n >= 4 points.
inline int32_t bezier_count(int32_t bspline_count) {
    return 3 * (bspline_count - 3) + 1;
}

// points: columns x rows values of `stride` doubles each, row-major; the
// result has bezier_count(columns) x bezier_count(rows) of them.
void bspline_to_bezier(std::vector<double>* bezier, const std::vector<double>& points,
                       int32_t columns, int32_t rows, int32_t stride);

// The change of the B-spline points (columns x rows x stride) whose Bezier
// mesh comes nearest, in least squares, to the given change of the Bezier
// mesh. A change the B-spline can make exactly comes back exactly, up to
// rounding; none at all comes back as exact zeros.
void bezier_change_to_bspline(std::vector<double>* change, const std::vector<double>& bezier_change,
                              int32_t columns, int32_t rows, int32_t stride);
