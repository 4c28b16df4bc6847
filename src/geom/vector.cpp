#include "geom/vector.h"

#include <cmath>

void sin_cos(float angle, float* sine, float* cosine) {
    // Taken in double and rounded once, so both come out correctly rounded.
    double a = angle;
    *sine = static_cast<float>(std::sin(a));
    *cosine = static_cast<float>(std::cos(a));
}

float square_root(float x) {
    return std::sqrt(x);
}

Vector& vector_cross(Vector& out, const Vector& a, const Vector& b) {
    float x = a.y * b.z - a.z * b.y;
    float y = a.z * b.x - a.x * b.z;
    float z = a.x * b.y - a.y * b.x;
    out.x = x;
    out.y = y;
    out.z = z;
    return out;
}

void vector_normalize(Vector& v) {
    float sum = (v.y * v.y + v.z * v.z) + v.x * v.x;
    // A zero (or underflowing) vector would become NaN or infinite; a
    // degenerate control mesh can produce one, so leave it untouched.
    if (!(sum > 0.0f))
        return;
    float f = 1.0f / square_root(sum);
    v.x *= f;
    v.y *= f;
    v.z *= f;
}

Vector& vector_rotate_about_axis(Vector& out, const Vector& v, float angle, const Vector& axis) {
    // Quaternion form: q = sin(angle/2) axis, then
    // out = (v.q) q + 2 cos(angle/2) (q x v) + cos^2(angle/2) v + q x (q x v).
    float s, c;
    sin_cos(angle * 0.5f, &s, &c);
    Vector q = {s * axis.x, s * axis.y, s * axis.z, 0.0f};
    Vector r = {0.0f, 0.0f, 0.0f, 0.0f};
    vector_cross(r, q, v);
    Vector sq = {0.0f, 0.0f, 0.0f, 0.0f};
    vector_cross(sq, q, r);
    float d = vector_dot(v, q);
    float c2 = 2.0f * c;
    float cc = c * c;
    float x = d * q.x + c2 * r.x + cc * v.x + sq.x;
    float y = d * q.y + c2 * r.y + cc * v.y + sq.y;
    float z = d * q.z + c2 * r.z + cc * v.z + sq.z;
    float w = v.w;
    out.x = x;
    out.y = y;
    out.z = z;
    out.w = w;
    return out;
}
