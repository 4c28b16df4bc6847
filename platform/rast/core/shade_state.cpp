/*
 * Turns a PipelineState and a target into the ShadeState the span shaders read: sanitised compare
 * codes, combine shapes with their lane masks, source selections, unpacked colours, decoded
 * textures and the fog lookup. build_shade_state first works out which inputs the colour combine
 * reads, and which the alpha combine reads when alpha can affect the result. That decides which
 * attribute planes are needed and whether one or two texture units are sampled. It then leaves the
 * span null when the target is unusable, the clip is empty or a test can never pass. Otherwise it
 * picks a span routine by a SpanKey, where surface_kind recognises the fixed surface pass.
 */
#include "platform/rast/core/shade_state_build.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/rast/core/codes.h"
#include "platform/rast/core/texel_cache.h"

namespace rast {
namespace {

// The accepted codes (codes.h) as the parts of the combine they use; any
// other code, which the front end never passes, combines to zero.
CombineOp make_combine(int32_t function, int32_t factor, int32_t invert) {
    // Starting from zero, an unknown function leaves no terms and no add, and an unaccepted factor
    // stays FACTOR_ZERO without inversion.
    CombineOp op{};
    switch (function) {
        case COMBINE_LOCAL: op.add = ADD_LOCAL; break;
        case COMBINE_SCALE_OTHER: op.use_other = 1; break;
        case COMBINE_SCALE_OTHER_ADD_LOCAL_ALPHA: op.use_other = 1; op.add = ADD_LOCAL_ALPHA; break;
        case COMBINE_BLEND: op.use_other = op.use_local = 1; op.add = ADD_LOCAL; break;
        default: break;
    }
    if (combine_factor_accepted(factor)) {
        // Bits 0..2 of an accepted factor code pick the factor and bit 3 inverts it, so code 9
        // gives factor 1, inverted.
        op.factor = int8_t(factor & 7);
        op.factor_invert = (factor & 8) != 0;
    }
    op.invert = invert != 0;
    // The masks restate the same choices as lane constants: -1 keeps a term and 0 drops it. XOR
    // with 255 turns a value v in 0..255 into 255 - v.
    const auto mask = [](bool on) { return on ? int32_t(-1) : int32_t(0); };
    op.add_local_mask = mask(op.add == ADD_LOCAL);
    op.add_local_alpha_mask = mask(op.add == ADD_LOCAL_ALPHA);
    op.other_mask = mask(op.use_other);
    op.local_mask = mask(op.use_local);
    op.factor_local_mask = mask(op.factor == FACTOR_LOCAL);
    op.factor_other_alpha_mask = mask(op.factor == FACTOR_OTHER_ALPHA);
    op.factor_xor = op.factor_invert ? 255 : 0;
    op.result_xor = op.invert ? 255 : 0;
    return op;
}

// Function codes 0..7 are sets of outcomes: 1 less, 2 equal, 4 greater.
CompareMasks compare_masks(int32_t function) {
    // Code 3 passes less and equal, giving {-1, -1, 0}; 0 never passes and 7 always does.
    return {function & 1 ? -1 : 0, function & 2 ? -1 : 0, function & 4 ? -1 : 0};
}

SourceMasks source_masks(int32_t select) {
    return {select == SELECT_VERTEX ? -1 : 0, select == SELECT_TEXTURE ? -1 : 0, select == SELECT_CONSTANT ? -1 : 0};
}

// The accepted blend factors (codes.h); any other code gives zero.
BlendMasks blend_masks(int32_t code) {
    const bool alpha = code == BLEND_SOURCE_ALPHA || code == BLEND_ONE_MINUS_SOURCE_ALPHA;
    const bool minus = code == BLEND_ONE || code == BLEND_ONE_MINUS_SOURCE_ALPHA;
    // ONE ignores alpha and gives 0 ^ 255 = 255, ONE_MINUS_SOURCE_ALPHA gives alpha ^ 255 = 255 -
    // alpha, and ZERO gives 0.
    return {alpha ? -1 : 0, minus ? 255 : 0};
}

struct Reads {
    bool local, other, local_alpha, other_alpha;
};

Reads rgb_reads(const CombineOp& op) {
    const bool scaled = op.use_other || op.use_local;
    // Local is read when it is added or subtracted, or when it is the factor of a scaled term; a
    // factor on an unscaled combine reads nothing.
    return {op.add == ADD_LOCAL || op.use_local || (scaled && op.factor == FACTOR_LOCAL),
            op.use_other != 0,
            op.add == ADD_LOCAL_ALPHA,
            scaled && op.factor == FACTOR_OTHER_ALPHA};
}

Reads alpha_reads(const CombineOp& op) {
    Reads r = rgb_reads(op);
    // In an alpha combine the local and other terms are alphas themselves, so reading them counts
    // as reading those alphas.
    r.local_alpha = r.local_alpha || r.local;
    r.other_alpha = r.other_alpha || r.other;
    return r;
}

// build_shade_state adds texture unit 1 only when unit 0's colour combine reads its other term or
// other alpha, or its alpha combine reads the other alpha.
bool reads_upstream(const CombineOp& rgb, const CombineOp& alpha) {
    const Reads a = rgb_reads(rgb), b = alpha_reads(alpha);
    return a.other || a.other_alpha || b.other_alpha;
}

int32_t select_code(int32_t code, bool allow_texture) {
    // Code 1 gives the texture, or the constant when textures are not allowed; code 2 gives the
    // constant only when they are allowed; any other code gives the vertex.
    if (code == 1) return allow_texture ? SELECT_TEXTURE : SELECT_CONSTANT;
    if (code == 2 && allow_texture) return SELECT_CONSTANT;
    return SELECT_VERTEX;
}

void build_texture(ShadeTexture& out, const TexUnitState& unit, uint64_t epoch, DrainFn drain) {
    out.levels = decoded_texture(unit.source, epoch, drain);
    out.min_bilinear = unit.min_filter == 1;
    out.mag_bilinear = unit.mag_filter == 1;
    // A texture with a single level never mip-maps, whatever the mode asks for.
    out.mipmap = unit.mipmap_mode == 1 && out.levels->level_count > 1;
    // Without mip-mapping, the level of detail is still needed when the two filters differ, to
    // tell minification from magnification.
    out.need_lod = out.mipmap || out.min_bilinear != out.mag_bilinear;
    // A NaN or infinite bias becomes 0 and a finite one is clamped to -32..32; with lod_offset 3
    // and bias 0, lod_scale is 2^6 = 64.
    out.lod_bias = std::isfinite(unit.lod_bias) ? std::clamp(unit.lod_bias, -32.0f, 32.0f) : 0.0f;
    out.lod_scale = std::exp2(2.0f * (out.levels->lod_offset + out.lod_bias));
    out.clamp_s = unit.clamp_s == 1;
    out.clamp_t = unit.clamp_t == 1;
    // With mask 63, clamp turns index 70 into 63 and -1 into 0, while wrap leaves the min and max
    // inert, so 70 becomes 6 and -1 becomes 63.
    out.low_s = out.clamp_s ? 0 : INT32_MIN;
    out.high_s = out.clamp_s ? 0 : INT32_MAX;
    out.low_t = out.clamp_t ? 0 : INT32_MIN;
    out.high_t = out.clamp_t ? 0 : INT32_MAX;
    out.rgb = make_combine(unit.rgb_function, unit.rgb_factor, unit.rgb_invert);
    out.alpha = make_combine(unit.alpha_function, unit.alpha_factor, unit.alpha_invert);
}

// Whether the state is the surfaces' own pass (SURFACE_* in shade_state.h),
// which has routines with every choice fixed; anything else, however
// close, takes the general ones.
int32_t surface_kind(const ShadeState& st, bool depth_work, bool blend, bool alpha_matters) {
    const auto passes = [](const CombineOp& op) {
        return op.add == ADD_LOCAL && !op.use_other && !op.use_local && !op.invert;
    };
    const auto surface_texture = [](const ShadeTexture& tx) {
        return tx.min_bilinear && tx.mag_bilinear && tx.mipmap && !tx.clamp_s && !tx.clamp_t;
    };
    const CombineOp& c = st.color;
    const bool modulate = c.use_other && !c.use_local && c.factor == FACTOR_LOCAL && !c.factor_invert && !c.invert &&
                          st.color_local == SELECT_VERTEX && st.color_other == SELECT_TEXTURE;
    // Depth function 3 passes less and equal. Blending, alpha that matters, or a colour combine
    // other than texture times vertex colour rules the surface routines out.
    if (!depth_work || st.depth_function != 3 || blend || alpha_matters || !modulate) return SURFACE_NONE;
    if (c.add == ADD_LOCAL_ALPHA && st.alpha_local != SELECT_VERTEX) return SURFACE_NONE;
    if (c.add != ADD_NONE && c.add != ADD_LOCAL_ALPHA) return SURFACE_NONE;
    if (st.texture_units == 1) {
        if (!passes(st.tex[0].rgb)) return SURFACE_NONE;
        const ShadeTexture& t = st.tex[0];
        // The one-level routine needs bilinear wrap sampling without mip-mapping and no add. A
        // single-level texture with an added alpha fails surface_texture below instead.
        if (c.add == ADD_NONE && t.min_bilinear && t.mag_bilinear && !t.mipmap && !t.clamp_s && !t.clamp_t)
            return SURFACE_MODULATE_ONE_LEVEL;
        if (!surface_texture(t)) return SURFACE_NONE;
    } else if (st.texture_units == 2) {
        // Unit 1 passes its texel; unit 0 blends toward it by its alpha.
        const CombineOp& b = st.tex[0].rgb;
        // Unit 0 must compute local + other·a - local·a with a as the other alpha, which is local
        // blended toward unit 1's texel.
        const bool env = b.use_other && b.use_local && b.add == ADD_LOCAL && b.factor == FACTOR_OTHER_ALPHA &&
                         !b.factor_invert && !b.invert;
        if (!env || !passes(st.tex[1].rgb) || !passes(st.tex[1].alpha) || !surface_texture(st.tex[0]) ||
            !surface_texture(st.tex[1]))
            return SURFACE_NONE;
    } else {
        return SURFACE_NONE;
    }
    return c.add == ADD_LOCAL_ALPHA ? SURFACE_MODULATE_ADD_ALPHA : SURFACE_MODULATE;
}

}  // namespace

void build_shade_state(ShadeState& out, const PipelineState& s, const Target& target, uint64_t epoch,
                       bool avx2, DrainFn drain) {
    // Resetting first means no field from an earlier build into the same object survives, such as
    // a second unit's levels or the fog lookup.
    out = ShadeState{};
    out.target = target;
    const bool target_ok = target.color && target.width > 0 && target.height > 0 &&
                           target.width <= MAX_TARGET_SIDE && target.height <= MAX_TARGET_SIDE;
    out.clip_x0 = std::max(s.clip_x0, 0);
    out.clip_y0 = std::max(s.clip_y0, 0);
    // The clip is intersected with the target: a clip of 0..2000 on a 640-wide target gives
    // 0..640. The result may be empty, which is checked below.
    out.clip_x1 = std::min(s.clip_x1, target.width);
    out.clip_y1 = std::min(s.clip_y1, target.height);
    out.cull_negative = s.cull_mode == 1;

    const bool depth_on = s.depth_mode == 2 && target.depth != nullptr;
    // Out-of-range compare codes become 7, which always passes.
    out.depth_function = s.depth_function >= 0 && s.depth_function <= 7 ? s.depth_function : 7;
    out.depth_write = depth_on && s.depth_mask != 0;
    // A test that always passes and writes nothing needs no depth work, even with depth on.
    const bool depth_work = depth_on && (out.depth_function != 7 || out.depth_write);
    out.alpha_function = s.alpha_test_function >= 0 && s.alpha_test_function <= 7 ? s.alpha_test_function : 7;
    out.alpha_reference = s.alpha_reference;
    out.depth_pass = compare_masks(out.depth_function);
    out.alpha_pass = compare_masks(out.alpha_function);
    out.depth_write_mask = out.depth_write ? -1 : 0;

    out.color = make_combine(s.color_combine.function, s.color_combine.factor, s.color_combine.invert);
    out.alpha = make_combine(s.alpha_combine.function, s.alpha_combine.factor, s.alpha_combine.invert);
    // A local input can only be the vertex or the constant, and code 1 chooses the constant.
    out.color_local = s.color_combine.local == 1 ? SELECT_CONSTANT : SELECT_VERTEX;
    out.color_other = select_code(s.color_combine.other, true);
    out.alpha_local = s.alpha_combine.local == 1 ? SELECT_CONSTANT : SELECT_VERTEX;
    out.alpha_other = select_code(s.alpha_combine.other, true);
    out.color_local_from = source_masks(out.color_local);
    out.color_other_from = source_masks(out.color_other);
    out.alpha_local_from = source_masks(out.alpha_local);
    out.alpha_other_from = source_masks(out.alpha_other);
    out.blend_src = s.blend_rgb_src;
    out.blend_dst = s.blend_rgb_dst;
    out.blend_src_masks = blend_masks(out.blend_src);
    out.blend_dst_masks = blend_masks(out.blend_dst);
    // Source ONE with destination ZERO is a plain overwrite; every other pair reads the
    // destination.
    const bool blend = !(s.blend_rgb_src == 4 && s.blend_rgb_dst == 0);
    const auto uses_alpha = [](int32_t f) { return f == 1 || f == 5; };
    // Alpha matters only through the alpha test or a source-alpha blend factor (codes 1 and 5);
    // otherwise the alpha combine's reads are ignored below.
    const bool alpha_matters = out.alpha_function != 7 || uses_alpha(out.blend_src) || uses_alpha(out.blend_dst);

    // The packed constant has red in the low byte and alpha in the high one.
    out.constant_r = int32_t(s.constant_color & 255);
    out.constant_g = int32_t((s.constant_color >> 8) & 255);
    out.constant_b = int32_t((s.constant_color >> 16) & 255);
    out.constant_a = int32_t(s.constant_color >> 24);
    const bool fog = s.fog_mode == 2;
    out.fog_r = int32_t(s.fog_color & 255);
    out.fog_g = int32_t((s.fog_color >> 8) & 255);
    out.fog_b = int32_t((s.fog_color >> 16) & 255);
    if (fog) out.fog_lut = fog_lookup(s.fog_table, drain);

    // What the combine reads decides which planes and textures are needed.
    const Reads c = rgb_reads(out.color);
    Reads a{};
    if (alpha_matters) a = alpha_reads(out.alpha);
    const bool local_alpha = c.local_alpha || a.local_alpha;
    const bool other_alpha = c.other_alpha || a.other_alpha;
    bool vertex_rgb = (c.local && out.color_local == SELECT_VERTEX) || (c.other && out.color_other == SELECT_VERTEX);
    bool vertex_alpha = (local_alpha && out.alpha_local == SELECT_VERTEX) ||
                        (other_alpha && out.alpha_other == SELECT_VERTEX);
    // A texture is sampled only when an input that is actually read selects it.
    const bool texture = (c.other && out.color_other == SELECT_TEXTURE) ||
                         (other_alpha && out.alpha_other == SELECT_TEXTURE);
    if (texture) {
        build_texture(out.tex[0], s.units[0], epoch, drain);
        out.texture_units = 1;
        if (s.texture_units >= 2 && reads_upstream(out.tex[0].rgb, out.tex[0].alpha)) {
            build_texture(out.tex[1], s.units[1], epoch, drain);
            out.texture_units = 2;
        }
    }
    out.unit1_own_st = s.unit1_own_st != 0;
    // Q, the 1/w plane, is needed for the w-buffer test, for the fog lookup and for the
    // perspective divide of texture coordinates.
    out.needs = (vertex_rgb ? NEED_RGB : 0u) | (vertex_alpha ? NEED_ALPHA : 0u) |
                (depth_work || fog || texture ? NEED_Q : 0u) | (out.texture_units >= 1 ? NEED_ST0 : 0u) |
                (out.texture_units >= 2 ? NEED_ST1 : 0u);

    // Depth on with test 0, or alpha test 0, rejects every pixel, so the state draws nothing.
    const bool nothing_passes = (depth_on && out.depth_function == 0) || out.alpha_function == 0;
    const bool empty_clip = out.clip_x0 >= out.clip_x1 || out.clip_y0 >= out.clip_y1;
    // A null span makes the dispatcher drop primitives, though the fields above are already
    // filled.
    if (!target_ok || nothing_passes || empty_clip) {
        out.span = nullptr;
        return;
    }
    const auto passes = [](const CombineOp& op) {
        return op.add == ADD_LOCAL && !op.use_other && !op.use_local && !op.invert;
    };
    // Colour passes through when it is just its local input; alpha must do the same only when it
    // matters.
    const bool pass = passes(out.color) && (!alpha_matters || passes(out.alpha));
    bool units_pass = true;
    for (int32_t u = 0; u < out.texture_units; ++u)
        units_pass = units_pass && passes(out.tex[u].rgb) && passes(out.tex[u].alpha);
    const SpanKey key{depth_work,  fog,       out.texture_units,
                      blend,       pass,      units_pass,
                      surface_kind(out, depth_work, blend, alpha_matters)};
#ifdef RAST_PORTABLE_ONLY
    (void)avx2;
    out.span = select_span_portable(key);
#else
    out.span = avx2 ? select_span_avx2(key) : select_span_portable(key);
#endif
}

}  // namespace rast
