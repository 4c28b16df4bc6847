/*
 * Builds the 4 x 4 transforms and combines them. Every builder overwrites its whole output, and
 * each product or transpose is built in a local before it is stored, so out may alias an input.
 * The viewport is composed from two translations and a scale with the affine product, and the
 * perspective matrix reduces to a frustum.
 */
#include "geom/matrix.h"

#include <cstring>

void matrix_identity(Matrix& m) {
    m = Matrix{{1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f}};
}

void matrix_copy(Matrix& out, const Matrix& m) {
    // memmove rather than memcpy keeps a call with out and m the same object defined.
    std::memmove(out.m, m.m, sizeof out.m);
}

void matrix_scale(Matrix& m, float sx, float sy, float sz) {
    m = Matrix{{sx, 0.0f, 0.0f, 0.0f,
                0.0f, sy, 0.0f, 0.0f,
                0.0f, 0.0f, sz, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f}};
}

void matrix_translation(Matrix& m, float tx, float ty, float tz) {
    m = Matrix{{1.0f, 0.0f, 0.0f, tx,
                0.0f, 1.0f, 0.0f, ty,
                0.0f, 0.0f, 1.0f, tz,
                0.0f, 0.0f, 0.0f, 1.0f}};
}

void matrix_rotation_x(Matrix& m, float angle) {
    float s, c;
    sin_cos(angle, &s, &c);
    m = Matrix{{1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, c, -s, 0.0f,
                0.0f, s, c, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f}};
}

void matrix_rotation_y(Matrix& m, float angle) {
    float s, c;
    sin_cos(angle, &s, &c);
    m = Matrix{{c, 0.0f, s, 0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                -s, 0.0f, c, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f}};
}

void matrix_rotation_z(Matrix& m, float angle) {
    float s, c;
    sin_cos(angle, &s, &c);
    m = Matrix{{c, -s, 0.0f, 0.0f,
                s, c, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f}};
}

// The result is translate(x0, y0, z0) x scale(hx, hy, hz) x translate(1, 1, 1), so v maps to x0 +
// hx (v + 1); with x0 = 0, x1 = 640, hx = 320 and v = -1 gives 0, v = 1 gives 640.
void matrix_viewport(Matrix& m, float x0, float x1, float y0, float y1, float z0, float z1) {
    float hx = (x1 - x0) * 0.5f;
    float hy = (y1 - y0) * 0.5f;
    float hz = (z1 - z0) * 0.5f;
    Matrix to_low, half, shift;
    matrix_translation(to_low, x0, y0, z0);
    matrix_scale(half, hx, hy, hz);
    matrix_translation(shift, 1.0f, 1.0f, 1.0f);
    matrix_multiply_affine(m, to_low, half);
    // Passing m as both output and input works because the product is built in a local first.
    matrix_multiply_affine(m, m, shift);
}

void matrix_frustum(Matrix& m, float l, float r, float b, float t, float n, float f) {
    // The bottom row makes w equal to -z in eye space, the distance in front of the eye, which is
    // negative for points behind it.
    m = Matrix{{(2.0f * n) / (r - l), 0.0f, (r + l) / (r - l), 0.0f,
                0.0f, -(2.0f * n) / (t - b), (t + b) / (t - b), 0.0f,
                0.0f, 0.0f, -(f + n) / (f - n), -(2.0f * f * n) / (f - n),
                0.0f, 0.0f, -1.0f, 0.0f}};
}

void matrix_perspective(Matrix& m, float fovy, float aspect, float n, float f) {
    float s, c;
    sin_cos(fovy * 0.5f, &s, &c);
    // t is near times tan(fovy / 2), the half-height of the near plane; at 60 degrees and near 1
    // it is about 0.577.
    float t = n * s / c;
    matrix_frustum(m, -t * aspect, t * aspect, -t, t, n, f);
}

void matrix_transpose(Matrix& out, const Matrix& m) {
    Matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[4 * r + c] = m.m[4 * c + r];
    out = t;
}

void matrix_multiply(Matrix& out, const Matrix& a, const Matrix& b) {
    Matrix p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.m[4 * r + c] = a.m[4 * r + 0] * b.m[0 + c] + a.m[4 * r + 1] * b.m[4 + c] +
                             a.m[4 * r + 2] * b.m[8 + c] + a.m[4 * r + 3] * b.m[12 + c];
    out = p;
}

void matrix_multiply_affine(Matrix& out, const Matrix& a, const Matrix& b) {
    Matrix p;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            p.m[4 * r + c] = a.m[4 * r + 0] * b.m[0 + c] + a.m[4 * r + 1] * b.m[4 + c] +
                             a.m[4 * r + 2] * b.m[8 + c];
        // The translation column is a's upper 3 x 3 times b's translation plus a's own; both
        // bottom rows are taken as (0, 0, 0, 1).
        p.m[4 * r + 3] = a.m[4 * r + 0] * b.m[3] + a.m[4 * r + 1] * b.m[7] +
                         a.m[4 * r + 2] * b.m[11] + a.m[4 * r + 3];
    }
    p.m[12] = 0.0f;
    p.m[13] = 0.0f;
    p.m[14] = 0.0f;
    p.m[15] = 1.0f;
    out = p;
}
