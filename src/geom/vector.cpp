#include "geom/vector.h"

#include <cmath>
#include <cstdint>

namespace {

// Sine and cosine of our own, made of additions and multiplications alone:
// the C libraries' differ in the last bit now and then (glibc's and the
// WebAssembly build's musl do), and every build must draw the same frames.
// Good to about 1e-16, far past the float they are rounded to.
void sin_cos_double(double a, double* sine, double* cosine) {
    // a = k pi/2 + r with |r| <= pi/4; pi/2 split in two so k pi/2 is exact.
    constexpr double PIO2_HIGH = 1.57079632673412561417e+00;
    constexpr double PIO2_LOW = 6.07710050650619224932e-11;
    constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;
    if (!(std::fabs(a) < 1.0e6)) {  // far beyond any angle drawn; NaN and infinity too
        *sine = std::sin(a);
        *cosine = std::cos(a);
        return;
    }
    const double k = std::nearbyint(a * TWO_OVER_PI);
    const double r = (a - k * PIO2_HIGH) - k * PIO2_LOW;
    const double r2 = r * r;
    // Taylor series to r^17 and r^18: the next terms are below 1e-19 here.
    double s = 1.0 / 355687428096000.0;  // 1/17!
    s = s * r2 - 1.0 / 1307674368000.0;
    s = s * r2 + 1.0 / 6227020800.0;
    s = s * r2 - 1.0 / 39916800.0;
    s = s * r2 + 1.0 / 362880.0;
    s = s * r2 - 1.0 / 5040.0;
    s = s * r2 + 1.0 / 120.0;
    s = s * r2 - 1.0 / 6.0;
    s = r + r * r2 * s;
    double c = 1.0 / 6402373705728000.0;  // 1/18!
    c = c * r2 - 1.0 / 20922789888000.0;
    c = c * r2 + 1.0 / 87178291200.0;
    c = c * r2 - 1.0 / 479001600.0;
    c = c * r2 + 1.0 / 3628800.0;
    c = c * r2 - 1.0 / 40320.0;
    c = c * r2 + 1.0 / 720.0;
    c = c * r2 - 1.0 / 24.0;
    c = c * r2 + 0.5;
    c = 1.0 - r2 * c;
    switch ((int64_t)k & 3) {
    case 0: *sine = s; *cosine = c; break;
    case 1: *sine = c; *cosine = -s; break;
    case 2: *sine = -s; *cosine = -c; break;
    default: *sine = -c; *cosine = s; break;
    }
}

}  // namespace

void sin_cos(float angle, float* sine, float* cosine) {
    // Taken in double and rounded once.
    double s, c;
    sin_cos_double(angle, &s, &c);
    *sine = static_cast<float>(s);
    *cosine = static_cast<float>(c);
}

float cosine_of(float angle) {
    double s, c;
    sin_cos_double(angle, &s, &c);
    return static_cast<float>(c);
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
