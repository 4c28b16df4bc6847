// Segment s of a uniform cubic B-spline over points p[s..s+3] is the Bezier
// segment (p0 + 4 p1 + p2) / 6, (2 p1 + p2) / 3, (p1 + 2 p2) / 3,
// (p1 + 4 p2 + p3) / 6; neighbouring segments share their end points. A mesh
// is the same map along the rows and then along the columns, and so is the
// least-squares way back.
#include "surface/bspline_bezier.h"

#include <cmath>
#include <cstddef>

namespace {

// Row r of the 1-D map as up to three (column, weight) pairs.
struct MapRow {
    int32_t first;     // column of weights[0]
    double weights[3];
};

MapRow map_row(int32_t r) {
    const int32_t s = r / 3;
    switch (r % 3) {
        case 0: return {s, {1.0 / 6.0, 4.0 / 6.0, 1.0 / 6.0}};
        case 1: return {s + 1, {2.0 / 3.0, 1.0 / 3.0, 0.0}};
        default: return {s + 1, {1.0 / 3.0, 2.0 / 3.0, 0.0}};
    }
}

// Applies the 1-D map along one axis: `lines` independent lines of values,
// line l's element k at base(l) + k * step, `stride` doubles per element.
struct Axis {
    int32_t lines;
    size_t in_line, in_step;    // in doubles
    size_t out_line, out_step;
};

void forward(std::vector<double>& out, const std::vector<double>& in, int32_t n, const Axis& axis,
             int32_t stride) {
    const int32_t m = bezier_count(n);
    for (int32_t l = 0; l < axis.lines; ++l) {
        for (int32_t r = 0; r < m; ++r) {
            const MapRow row = map_row(r);
            for (int32_t d = 0; d < stride; ++d) {
                double sum = 0.0;
                for (int32_t k = 0; k < 3; ++k) {
                    if (row.weights[k] == 0.0) continue;
                    sum += row.weights[k] * in[l * axis.in_line + (row.first + k) * axis.in_step + d];
                }
                out[l * axis.out_line + r * axis.out_step + d] = sum;
            }
        }
    }
}

// Least squares through the normal equations: M^T M is symmetric, positive
// definite (M has full column rank) and banded with two off-diagonals, so a
// banded Cholesky factorisation solves it in linear time.
void backward(std::vector<double>& out, const std::vector<double>& in, int32_t n, const Axis& axis,
              int32_t stride) {
    const int32_t m = bezier_count(n);
    std::vector<double> a((size_t)n * 3, 0.0);  // a[i * 3 + k]: entry (i, i + k)
    for (int32_t r = 0; r < m; ++r) {
        const MapRow row = map_row(r);
        for (int32_t p = 0; p < 3; ++p)
            for (int32_t q = p; q < 3; ++q)
                a[(size_t)(row.first + p) * 3 + (q - p)] += row.weights[p] * row.weights[q];
    }
    // The factor L is banded too; L(i, i - k) overwrites a[(i - k) * 3 + k],
    // the entry of A it is made from.
    for (int32_t i = 0; i < n; ++i) {
        double diagonal = a[(size_t)i * 3];
        if (i >= 2) {
            const double l2 = a[(size_t)(i - 2) * 3 + 2] / a[(size_t)(i - 2) * 3];
            a[(size_t)(i - 2) * 3 + 2] = l2;
            diagonal -= l2 * l2;
        }
        if (i >= 1) {
            double v = a[(size_t)(i - 1) * 3 + 1];
            if (i >= 2) v -= a[(size_t)(i - 2) * 3 + 2] * a[(size_t)(i - 2) * 3 + 1];
            const double l1 = v / a[(size_t)(i - 1) * 3];
            a[(size_t)(i - 1) * 3 + 1] = l1;
            diagonal -= l1 * l1;
        }
        a[(size_t)i * 3] = std::sqrt(diagonal);
    }

    std::vector<double> y((size_t)n);
    for (int32_t l = 0; l < axis.lines; ++l) {
        for (int32_t d = 0; d < stride; ++d) {
            for (int32_t i = 0; i < n; ++i) y[i] = 0.0;
            for (int32_t r = 0; r < m; ++r) {
                const MapRow row = map_row(r);
                const double value = in[l * axis.in_line + r * axis.in_step + d];
                for (int32_t k = 0; k < 3; ++k) y[row.first + k] += row.weights[k] * value;
            }
            for (int32_t i = 0; i < n; ++i) {  // L z = y
                double v = y[i];
                for (int32_t k = 1; k <= 2 && i - k >= 0; ++k) v -= a[(size_t)(i - k) * 3 + k] * y[i - k];
                y[i] = v / a[(size_t)i * 3];
            }
            for (int32_t i = n - 1; i >= 0; --i) {  // L^T x = z
                double v = y[i];
                for (int32_t k = 1; k <= 2 && i + k < n; ++k) v -= a[(size_t)i * 3 + k] * y[i + k];
                y[i] = v / a[(size_t)i * 3];
            }
            for (int32_t i = 0; i < n; ++i) out[l * axis.out_line + i * axis.out_step + d] = y[i];
        }
    }
}

}  // namespace

void bspline_to_bezier(std::vector<double>* bezier, const std::vector<double>& points,
                       int32_t columns, int32_t rows, int32_t stride) {
    const int32_t bezier_columns = bezier_count(columns);
    const int32_t bezier_rows = bezier_count(rows);
    const size_t s = (size_t)stride;
    std::vector<double> along_rows((size_t)bezier_columns * rows * s);
    forward(along_rows, points, columns, {rows, columns * s, s, bezier_columns * s, s}, stride);
    bezier->assign((size_t)bezier_columns * bezier_rows * s, 0.0);
    forward(*bezier, along_rows, rows, {bezier_columns, s, bezier_columns * s, s, bezier_columns * s},
            stride);
}

void bezier_change_to_bspline(std::vector<double>* change, const std::vector<double>& bezier_change,
                              int32_t columns, int32_t rows, int32_t stride) {
    const int32_t bezier_columns = bezier_count(columns);
    const size_t s = (size_t)stride;
    std::vector<double> along_columns((size_t)bezier_columns * rows * s);
    backward(along_columns, bezier_change, rows,
             {bezier_columns, s, bezier_columns * s, s, bezier_columns * s}, stride);
    change->assign((size_t)columns * rows * s, 0.0);
    backward(*change, along_columns, columns, {rows, bezier_columns * s, s, columns * s, s}, stride);
}
