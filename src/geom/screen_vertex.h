// The projected vertex handed to the rasterizer, and its clip-code bits.
// The library fields are x, y, z, oow, r, g, b, a, s0, t0, s1, t1; w and
// outcode are ours. Texture coordinates are stored already times oow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rast/rast.h"

#ifndef RIPLA_GEN
#error "RIPLA_GEN must be 2 or 3"
#endif

#if RIPLA_GEN == 2
// The first 60 bytes are the generation-2 library's vertex for two texture
// units, read by the library as they lie; the fields marked unused are the
// library's own and are never filled.
struct ScreenVertex {
    float x;          // screen x in pixels
    float y;          // screen y in pixels, 0 at the top
    float z;          // depth, z_min at the near plane .. z_max at the far plane
    float r, g, b;    // 0..255
    float ooz;        // unused
    float a;          // 0..255, carries the specular highlight
    float oow;        // 1 / w
    float s0, t0;     // unit 0 texels times oow
    float unit0_oow;  // unused
    float s1, t1;     // unit 1 (environment map) texels times oow
    float unit1_oow;  // unused
    float w;          // homogeneous w: distance in front of the eye, < 0 behind
    int32_t outcode;  // clip code, valid once the vertex's batch has moved on
};

static_assert(offsetof(ScreenVertex, x) == 0);
static_assert(offsetof(ScreenVertex, y) == 4);
static_assert(offsetof(ScreenVertex, z) == 8);
static_assert(offsetof(ScreenVertex, r) == 12);
static_assert(offsetof(ScreenVertex, g) == 16);
static_assert(offsetof(ScreenVertex, b) == 20);
static_assert(offsetof(ScreenVertex, ooz) == 24);
static_assert(offsetof(ScreenVertex, a) == 28);
static_assert(offsetof(ScreenVertex, oow) == 32);
static_assert(offsetof(ScreenVertex, s0) == 36);
static_assert(offsetof(ScreenVertex, t0) == 40);
static_assert(offsetof(ScreenVertex, unit0_oow) == 44);
static_assert(offsetof(ScreenVertex, s1) == 48);
static_assert(offsetof(ScreenVertex, t1) == 52);
static_assert(offsetof(ScreenVertex, unit1_oow) == 56);
static_assert(offsetof(ScreenVertex, w) == 60);
static_assert(offsetof(ScreenVertex, outcode) == 64);
static_assert(sizeof(ScreenVertex) == 68);
#else
// Our own record, described to the library field by field with
// rastVertexLayout (z, w and outcode are not declared).
struct ScreenVertex {
    float x;          // screen x in pixels
    float y;          // screen y in pixels, 0 at the top
    float z;          // depth, z_min at the near plane .. z_max at the far plane
    float oow;        // 1 / w
    float r, g, b;    // 0..255
    float a;          // 0..255, carries the specular highlight
    float s0, t0;     // unit 0 texels times oow
    float s1, t1;     // unit 1 (environment map) texels times oow
    float w;          // homogeneous w: distance in front of the eye, < 0 behind
    int32_t outcode;  // clip code, valid once the vertex's batch has moved on
};

static_assert(offsetof(ScreenVertex, x) == 0);
static_assert(offsetof(ScreenVertex, y) == 4);
static_assert(offsetof(ScreenVertex, z) == 8);
static_assert(offsetof(ScreenVertex, oow) == 12);
static_assert(offsetof(ScreenVertex, r) == 16);
static_assert(offsetof(ScreenVertex, g) == 20);
static_assert(offsetof(ScreenVertex, b) == 24);
static_assert(offsetof(ScreenVertex, a) == 28);
static_assert(offsetof(ScreenVertex, s0) == 32);
static_assert(offsetof(ScreenVertex, t0) == 36);
static_assert(offsetof(ScreenVertex, s1) == 40);
static_assert(offsetof(ScreenVertex, t1) == 44);
static_assert(offsetof(ScreenVertex, w) == 48);
static_assert(offsetof(ScreenVertex, outcode) == 52);
static_assert(sizeof(ScreenVertex) == 56);

// Declares this record to the library: window coordinates, and the fields
// it reads for unit 0. Unit 1's coordinates are switched per frame by the
// patch driver. Call after every display open (each starts with none).
inline void declare_screen_vertex_layout() {
    rastCoordinateSpace(0);
    rastVertexLayout(RAST_PARAM_XY, offsetof(ScreenVertex, x), 1);
    rastVertexLayout(RAST_PARAM_Q, offsetof(ScreenVertex, oow), 1);
    rastVertexLayout(RAST_PARAM_RGB, offsetof(ScreenVertex, r), 1);
    rastVertexLayout(RAST_PARAM_A, offsetof(ScreenVertex, a), 1);
    rastVertexLayout(RAST_PARAM_ST0, offsetof(ScreenVertex, s0), 1);
}
#endif

// Clip-code bits; bit i also numbers plane i of the clipper.
enum : int32_t {
    CLIP_LEFT = 0x01,    // x < x_min
    CLIP_RIGHT = 0x02,   // x > x_max
    CLIP_TOP = 0x04,     // y < y_min
    CLIP_BOTTOM = 0x08,  // y > y_max
    CLIP_NEAR = 0x10,    // z < z_min, or behind the eye
    CLIP_FAR = 0x20,     // z > z_max
};
