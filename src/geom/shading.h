// Per-vertex lighting: one directional light and a directional viewer, in
// surface coordinates. Grey intensity in r, g, b; the specular highlight in
// alpha; environment-map coordinates straight from the normal.
#pragma once

#include <cmath>
#include <cstdint>

#include "geom/matrix.h"
#include "geom/screen_vertex.h"
#include "geom/vector.h"
#include "settings/view_settings.h"

constexpr float SHADE_BASE = 32.0f;       // intensity without diffuse light
constexpr float SHADE_DIFFUSE = 192.0f;   // added at full diffuse light (up to 224)
constexpr float SHADE_SPECULAR = 128.0f;  // alpha at the peak of a highlight
constexpr int32_t SPECULAR_EXPONENT = 8;  // taken as three squarings
constexpr float ENV_MAP_SIZE = 256.0f;    // texels spanned by the environment coordinates

// Unit directions toward the light and toward the viewer (x, y, z used).
// Written once per frame by set_shading_frame, before any vertex is shaded.
extern Vector shading_light;
extern Vector shading_view;
// Which side of a surface the eye is on, in surface coordinates: the camera's
// back axis with the world scale undone, so its sign against a surface
// normal matches the one in the world however the lighting spins. Set once
// per frame by build_frame_transform; read only for two-sided drawing.
extern Vector shading_eye_side;

// light and view in world coordinates, turned back by the inverse (the
// transpose) of rotation into surface coordinates and normalised.
void set_shading_frame(const Matrix& rotation, const Vector& light, const Vector& view);

// Diffuse term of the unit normal n, 0..1 (-0 counts as turned away).
inline float shade_diffuse(const Vector& n) {
    float d = vector_dot(shading_light, n);
    return std::signbit(d) ? 0.0f : d;
}

// Diffuse and specular terms, 0..1 each. The highlight does not look at the
// diffuse term, so a normal turned from the light can still get one.
inline void shade_diffuse_specular(const Vector& n, float* diffuse, float* specular) {
    const Vector& l = shading_light;
    float d = vector_dot(l, n);
    // The light mirrored about the normal, from d before clamping.
    float d2 = 2.0f * d;
    Vector r = {d2 * n.x - l.x, d2 * n.y - l.y, d2 * n.z - l.z, 0.0f};
    float s = vector_dot(shading_view, r);
    *diffuse = std::signbit(d) ? 0.0f : d;
    if (std::signbit(s)) {
        *specular = 0.0f;
    } else {
        // fast_inverse_sqrt never overestimates, so c stays <= 1.
        float c = s * fast_inverse_sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        float c2 = c * c;
        float c4 = c2 * c2;
        *specular = c4 * c4;
    }
}

// Colour, alpha and (with environment mapping on) s1, t1 of a vertex that
// has been through transform_vertex, from its unit normal in surface
// coordinates.
inline void shade_vertex(ScreenVertex& vertex, const Vector& surface_normal) {
    // Two-sided drawing lights a face turned from the eye as if it faced it.
    Vector flipped;
    const Vector* normal = &surface_normal;
    if (view_settings.two_sided && vector_dot(shading_eye_side, surface_normal) < 0.0f) {
        flipped = {-surface_normal.x, -surface_normal.y, -surface_normal.z, 0.0f};
        normal = &flipped;
    }
    const Vector& n = *normal;
    float d, alpha;
    if (view_settings.specular) {
        float s;
        shade_diffuse_specular(n, &d, &s);
        alpha = s * SHADE_SPECULAR;
    } else {
        d = shade_diffuse(n);
        alpha = 0.0f;
    }
    float intensity = d * SHADE_DIFFUSE + SHADE_BASE;
    if (view_settings.environment_map) {
        vertex.s1 = (n.x + 1.0f) * 0.5f * vertex.oow * ENV_MAP_SIZE;
        vertex.t1 = (n.y + 1.0f) * 0.5f * vertex.oow * ENV_MAP_SIZE;
    }
    vertex.r = intensity;
    vertex.g = intensity;
    vertex.b = intensity;
    vertex.a = alpha;
}
