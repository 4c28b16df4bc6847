/*
 * Sets up, validates and restores the render state block. default_state_block zeroes the block and
 * then writes the start values, with a clip window over the whole display. The valid_* predicates
 * accept only the codes the library defines. merge_valid_state uses them to copy a saved block
 * onto the live one, field by field or group by group where values only make sense together.
 * param_slot and param_bytes map generation-3 parameter codes to layout slots and to their sizes
 * in the vertex.
 */
#include "platform/rast/state_block.h"

#include <cmath>
#include <cstring>

#include "platform/rast/core/codes.h"

namespace rast {

void default_state_block(StateBlock* s, int32_t width, int32_t height) {
    // Zeroing first covers fog_table, every layout entry (all disabled) and any padding, so a
    // defaulted block written to a recording as bytes is fully defined.
    std::memset(s, 0, sizeof *s);
    s->magic = RENDER_STATE_MAGIC;
    s->depth_mode = 0;
    s->depth_function = 1;  // less
    s->depth_mask = 1;
    s->alpha_test_function = 7;  // always
    s->alpha_reference = 0;
    s->clip_x0 = 0;
    s->clip_y0 = 0;
    // The clip window's far corner is the display size, for example 640, 480 for a 640 x 480
    // display.
    s->clip_x1 = width;
    s->clip_y1 = height;
    s->cull_mode = 0;
    s->origin = 0;
    s->color_combine = Combine{1, 0, 0, 0, 0};  // local: vertex colour
    s->alpha_combine = Combine{1, 0, 0, 0, 0};  // local: vertex alpha
    s->blend_rgb_src = 4;                       // one
    s->blend_rgb_dst = 0;                       // zero
    s->blend_alpha_src = 4;
    s->blend_alpha_dst = 0;
    // The constant colour starts as all bits set, opaque white in the 0xAABBGGRR packing.
    s->constant_color = 0xffffffffu;
    s->fog_mode = 0;
    s->fog_color = 0;
    s->hints = 0;
    s->coordinate_space = 0;
    for (UnitSettings& u : s->units) {
        u.min_filter = u.mag_filter = 0;  // point
        u.mipmap_mode = 0;
        u.lod_blend = 0;
        u.lod_bias = 0.0f;
        u.clamp_s = u.clamp_t = 0;  // wrap
        u.rgb_function = 1;         // local texel
        u.rgb_factor = 0;
        u.alpha_function = 1;
        u.alpha_factor = 0;
        u.rgb_invert = u.alpha_invert = 0;
        // A source with set 0 means the unit starts with no texture bound.
        u.source.set = 0;
    }
}

// Depth modes are 0 and 2 only, so 1 is rejected.
bool valid_depth_mode(int32_t mode) { return mode == 0 || mode == 2; }
bool valid_compare_function(int32_t f) { return f >= 0 && f <= 7; }
bool valid_flag(int32_t v) { return v == 0 || v == 1; }
bool valid_cull_mode(int32_t mode) { return mode == 0 || mode == 1; }
bool valid_origin(int32_t origin) { return origin == 0; }

namespace {
// Combine function and factor codes are judged by the core's own acceptance tests, so validation
// and the pipeline agree.
bool valid_function(int32_t f) { return combine_function_accepted(f); }
bool valid_factor(int32_t f) { return combine_factor_accepted(f); }
}  // namespace

bool valid_combine(const Combine& c) {
    // local must be 0 or 1 and other 0..2. One bad field rejects the whole combine.
    return valid_function(c.function) && valid_factor(c.factor) && (c.local == 0 || c.local == 1) &&
           c.other >= 0 && c.other <= 2 && valid_flag(c.invert);
}

bool valid_tex_combine(int32_t rgb_function, int32_t rgb_factor, int32_t alpha_function,
                       int32_t alpha_factor, int32_t rgb_invert, int32_t alpha_invert) {
    return valid_function(rgb_function) && valid_factor(rgb_factor) &&
           valid_function(alpha_function) && valid_factor(alpha_factor) && valid_flag(rgb_invert) &&
           valid_flag(alpha_invert);
}

bool valid_blend_factor(int32_t f) { return blend_factor_accepted(f); }
bool valid_fog_mode(int32_t mode) { return mode == 0 || mode == 2; }
bool valid_filter(int32_t filter) { return filter == 0 || filter == 1; }
bool valid_mipmap_mode(int32_t mode) { return mode == 0 || mode == 1; }
bool valid_clamp(int32_t mode) { return mode == 0 || mode == 1; }
bool valid_lod_bias(float bias) { return bias >= -8.0f && bias <= 8.0f; }  // false for NaN
bool valid_coordinate_space(int32_t space) { return space == 0; }

// 0x40 is unit 0's s and t pair and 0x41 is unit 1's. Any code not listed gives -1.
int32_t param_slot(int32_t parameter) {
    switch (parameter) {
        case 0x01: return PARAM_SLOT_XY;
        case 0x04: return PARAM_SLOT_Q;
        case 0x20: return PARAM_SLOT_RGB;
        case 0x10: return PARAM_SLOT_A;
        case 0x40: return PARAM_SLOT_ST0;
        case 0x41: return PARAM_SLOT_ST1;
        default: return -1;
    }
}

int32_t param_bytes(int32_t slot) {
    // Sizes in slot order: xy is two floats, q one, rgb three, a one, and each st pair two. So
    // param_bytes(PARAM_SLOT_RGB) is 12, and an out-of-range slot gives 0.
    static const int32_t BYTES[PARAM_SLOT_COUNT] = {8, 4, 12, 4, 8, 8};
    return slot >= 0 && slot < PARAM_SLOT_COUNT ? BYTES[slot] : 0;
}

// Each field of the saved block f is copied only when it is valid. An invalid one leaves the live
// value in to unchanged.
void merge_valid_state(StateBlock* to, const StateBlock& f) {
    if (valid_depth_mode(f.depth_mode)) to->depth_mode = f.depth_mode;
    if (valid_compare_function(f.depth_function)) to->depth_function = f.depth_function;
    if (valid_flag(f.depth_mask)) to->depth_mask = f.depth_mask;
    if (valid_compare_function(f.alpha_test_function)) to->alpha_test_function = f.alpha_test_function;
    // The alpha reference must be a byte value, 0..255.
    if (f.alpha_reference >= 0 && f.alpha_reference <= 255) to->alpha_reference = f.alpha_reference;
    // Clip corners, constant colour, fog colour and table, and hints have no invalid values here,
    // so they are copied as they are.
    to->clip_x0 = f.clip_x0;
    to->clip_y0 = f.clip_y0;
    to->clip_x1 = f.clip_x1;
    to->clip_y1 = f.clip_y1;
    if (valid_cull_mode(f.cull_mode)) to->cull_mode = f.cull_mode;
    if (valid_origin(f.origin)) to->origin = f.origin;
    if (valid_combine(f.color_combine)) to->color_combine = f.color_combine;
    if (valid_combine(f.alpha_combine)) to->alpha_combine = f.alpha_combine;
    // The four blend factors go in together or not at all, so a partly valid block cannot mix old
    // and new factors.
    if (valid_blend_factor(f.blend_rgb_src) && valid_blend_factor(f.blend_rgb_dst) &&
        valid_blend_factor(f.blend_alpha_src) && valid_blend_factor(f.blend_alpha_dst)) {
        to->blend_rgb_src = f.blend_rgb_src;
        to->blend_rgb_dst = f.blend_rgb_dst;
        to->blend_alpha_src = f.blend_alpha_src;
        to->blend_alpha_dst = f.blend_alpha_dst;
    }
    to->constant_color = f.constant_color;
    if (valid_fog_mode(f.fog_mode)) to->fog_mode = f.fog_mode;
    to->fog_color = f.fog_color;
    std::memcpy(to->fog_table, f.fog_table, sizeof to->fog_table);
    to->hints = f.hints;
    if (valid_coordinate_space(f.coordinate_space)) to->coordinate_space = f.coordinate_space;
    for (int32_t i = 0; i < PARAM_SLOT_COUNT; ++i) {
        const LayoutEntry& e = f.layout[i];
        // A disabled entry is normalised to offset 0. An enabled one is taken only when enabled is
        // exactly 1 and its offset is 0..MAX_LAYOUT_OFFSET; an offset of 5000, for example, keeps
        // the current entry.
        if (e.enabled == 0) to->layout[i] = LayoutEntry{0, 0};
        else if (e.enabled == 1 && e.offset >= 0 && e.offset <= MAX_LAYOUT_OFFSET) to->layout[i] = e;
    }
    for (int32_t i = 0; i < 2; ++i) {
        const UnitSettings& u = f.units[i];
        UnitSettings& t = to->units[i];
        // Filters, mipmap mode with LOD blend, and the two clamp axes are each accepted as pairs.
        if (valid_filter(u.min_filter) && valid_filter(u.mag_filter)) {
            t.min_filter = u.min_filter;
            t.mag_filter = u.mag_filter;
        }
        if (valid_mipmap_mode(u.mipmap_mode) && valid_flag(u.lod_blend)) {
            t.mipmap_mode = u.mipmap_mode;
            t.lod_blend = u.lod_blend;
        }
        if (valid_lod_bias(u.lod_bias)) t.lod_bias = u.lod_bias;
        if (valid_clamp(u.clamp_s) && valid_clamp(u.clamp_t)) {
            t.clamp_s = u.clamp_s;
            t.clamp_t = u.clamp_t;
        }
        if (valid_tex_combine(u.rgb_function, u.rgb_factor, u.alpha_function, u.alpha_factor,
                              u.rgb_invert, u.alpha_invert)) {
            t.rgb_function = u.rgb_function;
            t.rgb_factor = u.rgb_factor;
            t.alpha_function = u.alpha_function;
            t.alpha_factor = u.alpha_factor;
            t.rgb_invert = u.rgb_invert;
            t.alpha_invert = u.alpha_invert;
        }
        // Whether the source still fits the unit's memory is checked when
        // the pipeline view is made.
        if (u.source.set == 0) t.source = TexSource{};
        else if (u.source.set == 1 && texture_shape_valid(u.source.shape)) t.source = u.source;
    }
}

}  // namespace rast
