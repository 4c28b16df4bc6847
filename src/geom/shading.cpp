/*
 * Turns the frame's world light and view directions into the surface-coordinate unit vectors that
 * the per-vertex shading reads.
 */
#include "geom/shading.h"

Vector shading_light = {0.0f, 0.0f, 1.0f, 0.0f};
Vector shading_view = {0.0f, 0.0f, 1.0f, 0.0f};
Vector shading_eye_side = {0.0f, 0.0f, 1.0f, 0.0f};

void set_shading_frame(const Matrix& rotation, const Vector& light, const Vector& view) {
    // A rotation's inverse is its transpose.
    Matrix inverse;
    matrix_transpose(inverse, rotation);
    matrix_transform_point(shading_light, inverse, light);
    matrix_transform_point(shading_view, inverse, view);
    // The inputs need not be unit length, but the shading's dot products rely on these being unit
    // length.
    vector_normalize(shading_light);
    vector_normalize(shading_view);
}
