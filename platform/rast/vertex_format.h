// How each generation's vertices become pipeline vertices.
//
// Generation 2: a fixed 60-byte record of floats: x 0, y 4, z 8, r 12, g 16,
// b 20, ooz 24, a 28, oow 32, s0 36, t0 40, oow0 44, s1 48, t1 52, oow1 56.
// z, ooz and the per-unit oow0 / oow1 are not read: depth and perspective use
// oow. Unit 1 reads s1 / t1 only after rastHints(0, 0x10).
//
// Generation 3: the layout declared with rastVertexLayout. A parameter that
// is not enabled reads as 0 (x, y, colour, alpha, unit 0 s and t) or 1 (oow);
// with 0x41 not enabled unit 1 samples at unit 0's coordinates.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/state_block.h"

namespace rast {

enum : int32_t { GEN2_VERTEX_BYTES = 60 };
enum : uint32_t { HINT_UNIT1_OWN_ST = 0x10 };

// Byte offsets to read, -1 for a parameter not in the vertex.
struct VertexFormat {
    int32_t generation;
    int32_t xy, q, rgb, a, st0, st1;
    int32_t span;  // bytes of a vertex that are read (recorded with each vertex)
};

VertexFormat make_vertex_format(int32_t generation, const StateBlock& state);

inline float read_float(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

inline void read_vertex(RVertex* out, const VertexFormat& f, const void* vertex) {
    const uint8_t* p = static_cast<const uint8_t*>(vertex);
    if (f.xy >= 0) {
        out->x = read_float(p + f.xy);
        out->y = read_float(p + f.xy + 4);
    } else {
        out->x = out->y = 0.0f;
    }
    out->oow = f.q >= 0 ? read_float(p + f.q) : 1.0f;
    if (f.rgb >= 0) {
        out->r = read_float(p + f.rgb);
        out->g = read_float(p + f.rgb + 4);
        out->b = read_float(p + f.rgb + 8);
    } else {
        out->r = out->g = out->b = 0.0f;
    }
    out->a = f.a >= 0 ? read_float(p + f.a) : 0.0f;
    if (f.st0 >= 0) {
        out->s0 = read_float(p + f.st0);
        out->t0 = read_float(p + f.st0 + 4);
    } else {
        out->s0 = out->t0 = 0.0f;
    }
    if (f.st1 >= 0) {
        out->s1 = read_float(p + f.st1);
        out->t1 = read_float(p + f.st1 + 4);
    } else {
        out->s1 = out->s0;
        out->t1 = out->t0;
    }
}

}  // namespace rast
