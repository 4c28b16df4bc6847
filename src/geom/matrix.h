// 4 x 4 float matrix, row-major: element (r, c) is m[4 r + c]. Vectors are
// columns multiplied on the right, so applying A then B is B x A.
// Output records come first; where a function says so, the output may be
// the same object as an input (the result is built before it is stored).
#pragma once

#include "geom/vector.h"

struct Matrix {
    float m[16];
};

void matrix_identity(Matrix& m);
void matrix_copy(Matrix& out, const Matrix& m);
void matrix_scale(Matrix& m, float sx, float sy, float sz);
void matrix_translation(Matrix& m, float tx, float ty, float tz);
// Counter-clockwise about the axis seen from its positive end.
void matrix_rotation_x(Matrix& m, float angle);
void matrix_rotation_y(Matrix& m, float angle);
void matrix_rotation_z(Matrix& m, float angle);
// Maps -1..1 on each axis to x0..x1, y0..y1, z0..z1.
void matrix_viewport(Matrix& m, float x0, float x1, float y0, float y1, float z0, float z1);
// Perspective frustum whose y row is negated, so that screen y grows downward.
void matrix_frustum(Matrix& m, float left, float right, float bottom, float top, float near,
                    float far);
// Symmetric frustum from a vertical field of view (radians).
void matrix_perspective(Matrix& m, float fovy, float aspect, float near, float far);

// out may be m.
void matrix_transpose(Matrix& out, const Matrix& m);
// out = a x b; out may be a or b.
void matrix_multiply(Matrix& out, const Matrix& a, const Matrix& b);
// a x b as affine matrices: bottom rows not read, (0, 0, 0, 1) written.
// out may be a or b.
void matrix_multiply_affine(Matrix& out, const Matrix& a, const Matrix& b);

// The transforms run per vertex in the tessellators, so they live here to be
// inlined. Each may write over its input point.

// Rows 0..2 times (p.x, p.y, p.z, 1); out.w = 1.
inline Vector& matrix_transform_point(Vector& out, const Matrix& m, const Vector& p) {
    const float* e = m.m;
    float x = e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3];
    float y = e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7];
    float z = e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11];
    out.x = x;
    out.y = y;
    out.z = z;
    out.w = 1.0f;
    return out;
}

// Rows 0..2 times (p.x, p.y, p.z, p.w); out.w = 1.
inline Vector& matrix_transform3(Vector& out, const Matrix& m, const Vector& p) {
    const float* e = m.m;
    float x = e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3] * p.w;
    float y = e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7] * p.w;
    float z = e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11] * p.w;
    out.x = x;
    out.y = y;
    out.z = z;
    out.w = 1.0f;
    return out;
}

// Rows 0..3 times (p.x, p.y, p.z, 1), no division.
inline Vector& matrix_transform_point4(Vector& out, const Matrix& m, const Vector& p) {
    const float* e = m.m;
    float x = e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3];
    float y = e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7];
    float z = e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11];
    float w = e[12] * p.x + e[13] * p.y + e[14] * p.z + e[15];
    out.x = x;
    out.y = y;
    out.z = z;
    out.w = w;
    return out;
}

// m x p with all four components.
inline Vector& matrix_transform4(Vector& out, const Matrix& m, const Vector& p) {
    const float* e = m.m;
    float x = e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3] * p.w;
    float y = e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7] * p.w;
    float z = e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11] * p.w;
    float w = e[12] * p.x + e[13] * p.y + e[14] * p.z + e[15] * p.w;
    out.x = x;
    out.y = y;
    out.z = z;
    out.w = w;
    return out;
}
