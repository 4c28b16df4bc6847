// Four-float vector and the scalar helpers the geometry pipeline rests on.
// Points carry w = 1, directions and normals w = 0; most operations touch
// only x, y, z. Output records come first and may be the same object as an
// input where the function says so.
#pragma once

#include <bit>
#include <cstdint>

struct Vector {
    float x, y, z, w;
};

// Approximate 1 / sqrt(x) for x > 0: the bit-pattern guess and one Newton
// step. Never above the true value, at most about 0.18 % below it; for 0 it
// gives a large finite number, so a zero vector scaled by it stays zero.
inline float fast_inverse_sqrt(float x) {
    uint32_t i = 0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1);
    float y = std::bit_cast<float>(i);
    return y * (1.5f - 0.5f * x * y * y);
}

// Sine and cosine of one angle (radians).
void sin_cos(float angle, float* sine, float* cosine);
// The cosine alone, the same bits as sin_cos gives.
float cosine_of(float angle);

// The exact square root of a float.
float square_root(float x);

inline float vector_dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// out = a x b; out.w unchanged; out may be a or b.
Vector& vector_cross(Vector& out, const Vector& a, const Vector& b);

// Scales x, y, z to unit length with the exact square root; w unchanged.
// A zero vector is left as it is (there is no direction to keep).
void vector_normalize(Vector& v);

// Per-vertex variant with fast_inverse_sqrt; a zero vector stays zero.
inline void vector_normalize_fast(Vector& v) {
    float f = fast_inverse_sqrt((v.y * v.y + v.z * v.z) + v.x * v.x);
    v.x *= f;
    v.y *= f;
    v.z *= f;
}

// out = v turned right-handedly by angle about the unit vector axis;
// out.w = v.w; out may be v or axis.
Vector& vector_rotate_about_axis(Vector& out, const Vector& v, float angle, const Vector& axis);
