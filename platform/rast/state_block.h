// The library's render state as the application set it: every value of every
// state call, the texture sources, the generation-2 hints and the generation-3
// vertex layout. It holds no pointers, so it is also the saved-state record
// (rastGetState / rastSetState) and can be written to a recording as bytes.
#pragma once

#include <cstdint>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/texture_memory.h"

namespace rast {

// Vertex parameters a generation-3 layout can declare, in slot order.
enum : int32_t {
    PARAM_SLOT_XY,
    PARAM_SLOT_Q,
    PARAM_SLOT_RGB,
    PARAM_SLOT_A,
    PARAM_SLOT_ST0,
    PARAM_SLOT_ST1,
    PARAM_SLOT_COUNT
};
// Largest byte offset a layout may declare.
enum : int32_t { MAX_LAYOUT_OFFSET = 4096 };

struct LayoutEntry {
    int32_t enabled;
    int32_t offset;  // bytes from the start of the vertex
};

struct TexSource {
    int32_t set;  // 0: the unit has no texture
    uint32_t address;
    TexShape shape;
};

struct UnitSettings {
    int32_t min_filter, mag_filter;
    int32_t mipmap_mode, lod_blend;
    float lod_bias;
    int32_t clamp_s, clamp_t;
    int32_t rgb_function, rgb_factor, alpha_function, alpha_factor, rgb_invert, alpha_invert;
    TexSource source;
};

constexpr uint32_t RENDER_STATE_MAGIC = 0x52535431;  // "RST1"

struct StateBlock {
    uint32_t magic;  // RENDER_STATE_MAGIC; a block without it is not restored
    int32_t depth_mode, depth_function, depth_mask;
    int32_t alpha_test_function, alpha_reference;
    int32_t clip_x0, clip_y0, clip_x1, clip_y1;
    int32_t cull_mode, origin;
    Combine color_combine, alpha_combine;
    int32_t blend_rgb_src, blend_rgb_dst, blend_alpha_src, blend_alpha_dst;
    uint32_t constant_color;
    int32_t fog_mode;
    uint32_t fog_color;
    uint8_t fog_table[FOG_TABLE_SIZE];
    uint32_t hints;            // generation 2: rastHints(0, mask)
    int32_t coordinate_space;  // generation 3
    LayoutEntry layout[PARAM_SLOT_COUNT];
    UnitSettings units[2];
};

// The state after rastInit and after every display open; the clip window
// covers width x height.
void default_state_block(StateBlock* out, int32_t width, int32_t height);

// --- Validation: each returns false for a code the library does not define.
bool valid_depth_mode(int32_t mode);
bool valid_compare_function(int32_t function);
bool valid_flag(int32_t value);
bool valid_cull_mode(int32_t mode);
bool valid_origin(int32_t origin);
bool valid_combine(const Combine& combine);  // colour or alpha combine
bool valid_tex_combine(int32_t rgb_function, int32_t rgb_factor, int32_t alpha_function,
                       int32_t alpha_factor, int32_t rgb_invert, int32_t alpha_invert);
bool valid_blend_factor(int32_t factor);
bool valid_fog_mode(int32_t mode);
bool valid_filter(int32_t filter);
bool valid_mipmap_mode(int32_t mode);
bool valid_clamp(int32_t mode);
bool valid_lod_bias(float bias);
bool valid_coordinate_space(int32_t space);
// Slot of a generation-3 parameter code, or -1.
int32_t param_slot(int32_t parameter);
// Bytes a parameter occupies in the vertex.
int32_t param_bytes(int32_t slot);

// Copies every value of `from` that the library defines into `to`, leaving
// the others as they are: restoring a damaged block never installs a code
// the pipeline doesn't know.
void merge_valid_state(StateBlock* to, const StateBlock& from);

}  // namespace rast
