// The pipeline's own view of the render state: PipelineState resolved once
// per state change into what the span shaders read (sanitised codes, decoded
// textures, the fog lookup, the chosen span routine). Built on the calling
// thread; read-only for the workers.
#pragma once

#include <cstdint>

#include "platform/rast/core/pipeline.h"

namespace rast {

// A linear attribute over the screen: the value at the centre of the
// reference pixel (Planes::ox, oy) and its steps per pixel in x and y.
struct Plane {
    float ref, dx, dy;
};

// Attribute planes of one primitive. Texture coordinates are divided by w
// (s0 = s * oow) and become perspective-correct once divided by q.
struct Planes {
    int32_t ox, oy;  // reference pixel
    Plane r, g, b, a;
    Plane q;  // oow
    Plane s0, t0, s1, t1;
};

// A texture decoded to 32-bit texels (red in the low byte, alpha in the high
// one), every level, with the per-level numbers the sampler needs. Tables are
// padded to 16 entries so that a lane's level can index them unchecked.
struct DecodedTexture;
enum : int32_t { LEVEL_TABLE_SIZE = 16 };
struct TextureLevels {
    const uint32_t* texels;
    int32_t level_count;
    float lod_offset;  // log2 of level-0 texels per coordinate unit
    alignas(32) int32_t base[LEVEL_TABLE_SIZE];  // first texel of the level
    alignas(32) int32_t width_mask[LEVEL_TABLE_SIZE];   // width - 1
    alignas(32) int32_t height_mask[LEVEL_TABLE_SIZE];  // height - 1
    alignas(32) int32_t width_log2[LEVEL_TABLE_SIZE];
    // Level texels per coordinate unit, times 256 (8 fraction bits).
    alignas(32) float scale_s[LEVEL_TABLE_SIZE];
    alignas(32) float scale_t[LEVEL_TABLE_SIZE];
};

// out = add + (other * f >> 8) - (local * f >> 8), clamped to 0..255, then
// inverted when asked; f is the factor widened to 0..256. The shape (add,
// factor, which terms) tells what a combine reads; the span shaders use only
// the lane masks, so the choice is made here and not per pixel.
enum : int8_t { ADD_NONE = 0, ADD_LOCAL = 1, ADD_LOCAL_ALPHA = 2 };
enum : int8_t { FACTOR_ZERO = 0, FACTOR_LOCAL = 1, FACTOR_OTHER_ALPHA = 2 };
struct CombineOp {
    int8_t use_other;  // the other term takes part
    int8_t use_local;  // the local term is subtracted
    int8_t add;        // ADD_*
    int8_t factor;     // FACTOR_*
    int8_t factor_invert;
    int8_t invert;
    // The same as masks: -1 takes the term, 0 drops it; 255 inverts, 0 not.
    int32_t add_local_mask, add_local_alpha_mask;
    int32_t other_mask, local_mask;
    int32_t factor_local_mask, factor_other_alpha_mask;
    int32_t factor_xor, result_xor;
};

// A compare function (0 never ... 7 always) as the outcomes that pass: its
// code is a set of bits, 1 less, 2 equal, 4 greater. Masks are -1 or 0.
struct CompareMasks {
    int32_t less, equal, greater;
};

// Which source feeds a combine input: one mask is -1, the others 0.
struct SourceMasks {
    int32_t vertex, texture, constant;
};

// A blend factor code as (source alpha & a) ^ x, widened.
struct BlendMasks {
    int32_t source_alpha, xor_value;
};

struct ShadeTexture {
    const TextureLevels* levels;
    int32_t min_bilinear, mag_bilinear;
    int32_t mipmap;
    int32_t need_lod;  // mip-mapping, or filters that differ by minification
    float lod_bias;
    float lod_scale;   // 2^(2 (lod_offset + lod_bias))
    int32_t clamp_s, clamp_t;
    // Address mode as clamp bounds: texel index i becomes
    // min(max(i, low), mask | high) & mask; wrap has low INT32_MIN, high
    // INT32_MAX, clamp both 0.
    int32_t low_s, high_s, low_t, high_t;
    CombineOp rgb, alpha;
};

enum : int32_t {
    SELECT_VERTEX = 0,
    SELECT_TEXTURE = 1,
    SELECT_CONSTANT = 2,
};

struct ShadeState;
// Shades rows y0 .. y0 + rows - 1, in row y0 + i the pixels x0[i] <= x < x1[i]
// (none when x0[i] >= x1[i]); spans lie in the target and left of x_end.
// Pixels from x_end on are never read or written: another thread may be
// drawing them.
using SpanFn = void (*)(const ShadeState& state, const Planes& planes, int32_t y0, int32_t rows,
                        const int32_t* x0, const int32_t* x1, int32_t x_end);

// Which attribute planes a state reads.
enum : uint32_t {
    NEED_RGB = 1u << 0,
    NEED_ALPHA = 1u << 1,
    NEED_Q = 1u << 2,
    NEED_ST0 = 1u << 3,
    NEED_ST1 = 1u << 4,
};

struct ShadeState {
    Target target;
    int32_t clip_x0, clip_y0, clip_x1, clip_y1;  // within the target; may be empty
    int32_t cull_negative;
    SpanFn span;      // null when nothing can be drawn
    uint32_t needs;   // NEED_*

    int32_t depth_function;  // 0..7, used when the span tests depth
    int32_t depth_write;
    int32_t alpha_function;  // 0..7
    int32_t alpha_reference;
    CompareMasks depth_pass, alpha_pass;
    int32_t depth_write_mask;  // -1 writes

    CombineOp color, alpha;
    int32_t color_local;   // SELECT_VERTEX or SELECT_CONSTANT
    int32_t color_other;   // SELECT_*
    int32_t alpha_local;   // SELECT_VERTEX or SELECT_CONSTANT
    int32_t alpha_other;   // SELECT_*
    SourceMasks color_local_from, color_other_from, alpha_local_from, alpha_other_from;
    int32_t blend_src, blend_dst;  // 0 zero, 1 source alpha, 4 one, 5 one minus source alpha
    BlendMasks blend_src_masks, blend_dst_masks;
    int32_t constant_r, constant_g, constant_b, constant_a;
    int32_t fog_r, fog_g, fog_b;
    const int32_t* fog_lut;  // FOG_LUT_SIZE factors 0..256, by w-depth >> 4

    int32_t texture_units;  // units sampled: 0, 1 (unit 0) or 2 (both)
    int32_t unit1_own_st;
    ShadeTexture tex[2];
};

enum : int32_t { FOG_LUT_SIZE = 4096 };

// The surfaces' own pass, which has routines of its own (see
// surface_kind in shade_state.cpp for when it applies): texture x vertex
// colour, or that plus vertex alpha (the specular); and texture x vertex
// colour from one bilinear texture without mip-mapping.
enum : int32_t {
    SURFACE_NONE = 0,
    SURFACE_MODULATE = 1,
    SURFACE_MODULATE_ADD_ALPHA = 2,
    SURFACE_MODULATE_ONE_LEVEL = 3,
};

// Span routines chosen by the features that shape the inner loop.
struct SpanKey {
    bool depth;   // test (and maybe write) the w-buffer
    bool fog;
    int32_t textures;  // 0, 1 or 2 units sampled
    bool blend;   // reads the destination colour
    bool pass;    // colour (and alpha where it matters) is the local input unchanged
    bool units_pass;  // every sampled unit's texture combine gives its texel unchanged
    int32_t surface;  // SURFACE_*: the other fields then say only fog and units
};
SpanFn select_span_portable(const SpanKey& key);
SpanFn select_span_avx2(const SpanKey& key);

}  // namespace rast
