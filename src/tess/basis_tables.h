// Cubic basis weights at the n + 1 parameter steps of a patch grid, shared
// by both parameters: entry k holds B0..B3 (x, y, z, w) at t_k.
#pragma once

#include <cstdint>

#include "geom/vector.h"
#include "tess/patch.h"

extern Vector basis_table[EDGE_LENGTH];
extern Vector basis_derivative_table[EDGE_LENGTH];  // B0'..B3'; only for poly normals

// The same weights by function: basis_columns[f][k] is Bf at t_k (and
// likewise for the derivatives), so that a whole row of grid points is a
// loop over k that the compiler turns into vector arithmetic. Rows are padded
// to whole groups of four; entries past n hold finite leftovers.
constexpr int32_t BASIS_GROUP = 4;
constexpr int32_t BASIS_COLUMN_LENGTH = (EDGE_LENGTH + BASIS_GROUP - 1) / BASIS_GROUP * BASIS_GROUP;
extern float basis_columns[4][BASIS_COLUMN_LENGTH];
extern float basis_derivative_columns[4][BASIS_COLUMN_LENGTH];

// Entries 0..n of basis_table, and of basis_derivative_table when
// with_derivatives is set, for the uniform cubic B-spline (bspline set) or the
// Bezier basis. t_k grows by repeated addition of h = 1 / n. 1 <= n <= 20.
void fill_basis_tables(int32_t n, int32_t bspline, int32_t with_derivatives);
