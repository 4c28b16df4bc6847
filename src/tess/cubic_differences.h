// Forward differencing of a cubic curve in 3-D: after the set-up, each step
// along the parameter costs three additions per coordinate.
#pragma once

#include "geom/vector.h"

// For x, y and z in turn: the value f, then the first, second and third
// differences.
struct CubicDifferences {
    float x[4], y[4], z[4];
};

constexpr float CUBIC_ONE_SIXTH = 0.1666667f;

// One coordinate of a uniform cubic B-spline segment, power form
// a t^3 + b t^2 + c t + e, as differences for parameter step h.
inline void bspline_coordinate_differences(float* out, float p0, float p1, float p2, float p3,
                                           float h, float h2, float h3) {
    const float a = (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * CUBIC_ONE_SIXTH;
    const float b = (p0 - 2.0f * p1 + p2) * 0.5f;
    const float c = (p2 - p0) * 0.5f;
    const float e = (p0 + 4.0f * p1 + p2) * CUBIC_ONE_SIXTH;
    out[0] = e;
    out[1] = a * h3 + b * h2 + c * h;
    out[2] = 6.0f * a * h3 + 2.0f * b * h2;
    out[3] = 6.0f * a * h3;
}

// The segment with control points p0..p3 (x, y, z read; Vector or
// ControlPoint) for step h; h2 and h3 are h^2 and h^3.
template <typename Point>
inline void bspline_difference_setup(CubicDifferences& out, const Point& p0, const Point& p1,
                                     const Point& p2, const Point& p3, float h, float h2,
                                     float h3) {
    bspline_coordinate_differences(out.x, p0.x, p1.x, p2.x, p3.x, h, h2, h3);
    bspline_coordinate_differences(out.y, p0.y, p1.y, p2.y, p3.y, h, h2, h3);
    bspline_coordinate_differences(out.z, p0.z, p1.z, p2.z, p3.z, h, h2, h3);
}

inline void step_coordinate(float* d) {
    d[0] += d[1];
    d[1] += d[2];
    d[2] += d[3];
}

// Moves the curve one step on: f(k h) becomes f((k + 1) h).
inline void step_differences(CubicDifferences& curve) {
    step_coordinate(curve.x);
    step_coordinate(curve.y);
    step_coordinate(curve.z);
}

inline Vector difference_value(const CubicDifferences& curve, float w) {
    return {curve.x[0], curve.y[0], curve.z[0], w};
}
