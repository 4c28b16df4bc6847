// The boundary between the library's front end (state, display, texture
// memory, vertex layouts: platform/rast/*.cpp, compiled once for both
// generations) and the pixel pipeline (platform/rast/core, compiled once).
//
// The front end owns PipelineState and bumps `serial` on every change; the
// pipeline may snapshot the state by serial (for binning to worker threads)
// and must never write it. The front end calls raster_flush before it reads
// or writes the colour, depth or texture memory itself.
#pragma once

#include <cstdint>

namespace rast {

// A vertex as the pipeline sees it, whatever the generation's layout.
// Colours 0..255, s and t already multiplied by oow (unit 0 and unit 1).
struct RVertex {
    float x, y;  // window pixels, origin upper left
    float oow;   // 1 / w
    float r, g, b, a;
    float s0, t0;
    float s1, t1;
};

// The texture a unit samples, resolved by the front end from the generation's
// level-of-detail and aspect codes. Level k has sides log2_width - k and
// log2_height - k, each clamped at 0; its texels start at level_offset[k].
enum : int32_t { MAX_TEXTURE_LEVELS = 9 };
struct TextureView {
    const uint8_t* memory;  // the unit's texture memory; null when no source is set
    uint32_t memory_size;   // bytes at memory; a view with a level outside them is not sampled
    int32_t format;         // 2, 10, 12 or 13
    int32_t log2_width;     // of level 0, 0..8
    int32_t log2_height;
    int32_t level_count;    // 1..9
    uint32_t level_offset[MAX_TEXTURE_LEVELS];  // bytes from memory
};

struct Combine {
    int32_t function, factor, local, other, invert;
};

struct TexUnitState {
    int32_t min_filter, mag_filter;  // 0 point, 1 bilinear
    int32_t mipmap_mode;             // 0 none, 1 nearest level
    int32_t lod_blend;
    float lod_bias;
    int32_t clamp_s, clamp_t;        // 0 wrap, 1 clamp
    // Texture combine: local = this unit's texel, other = upstream (unit 1 feeds unit 0).
    int32_t rgb_function, rgb_factor, alpha_function, alpha_factor, rgb_invert, alpha_invert;
    TextureView source;
};

// Entries of the fog table; entry i stands for w = 2^(i / 4).
constexpr int32_t FOG_TABLE_SIZE = 64;

struct PipelineState {
    uint64_t serial;  // bumped by the front end on every change

    int32_t depth_mode;      // 0 off, 2 w-buffer
    int32_t depth_function;  // 0 never, 1 <, 2 ==, 3 <=, 4 >, 5 !=, 6 >=, 7 always
    int32_t depth_mask;
    int32_t alpha_test_function;
    uint8_t alpha_reference;
    int32_t clip_x0, clip_y0, clip_x1, clip_y1;  // x0 <= x < x1, y0 <= y < y1
    int32_t cull_mode;  // 0 none, 1 drop negative signed area (y down)

    Combine color_combine;
    Combine alpha_combine;
    int32_t blend_rgb_src, blend_rgb_dst, blend_alpha_src, blend_alpha_dst;
    uint32_t constant_color;  // 0xAABBGGRR

    int32_t fog_mode;  // 0 off, 2 table
    uint32_t fog_color;
    uint8_t fog_table[FOG_TABLE_SIZE];

    int32_t unit1_own_st;  // 0: unit 1 samples at unit 0's coordinates
    int32_t texture_units; // units the board has (1 or 2); unit 1 ignored when 1
    TexUnitState units[2];
};

// What is known of each tile of a plane: TILE_FILLED | v when every pixel of
// the tile holds v, else 0. A clear skips the tiles that already hold its
// values, so a frame that draws little does not fill the whole buffers again.
// The words belong to the plane (raster_tile_count of them, zeroed when the
// plane is allocated and whenever anything but the pipeline writes it); only
// the pipeline's calls change them, on the calling thread, in call order.
// Builds with asserts check that every tile a clear skips holds its values.
enum : uint32_t { TILE_FILLED = 1u << 16 };
int32_t raster_tile_count(int32_t width, int32_t height);

// Where pixels go: the back buffer and the depth buffer of the open display.
struct Target {
    uint16_t* color;  // RGB565
    uint16_t* depth;
    int32_t width, height;  // stride = width
    // The planes' tile words; when either is null every clear fills everything.
    uint32_t* color_tiles = nullptr;
    uint32_t* depth_tiles = nullptr;
};

// Queued with the primitives around it (drawn at once with one thread).
void raster_triangle(const PipelineState& state, const Target& target, const RVertex& a,
                     const RVertex& b, const RVertex& c);
// Triangle k of triangle_count is vertices[corners[3k]], [3k + 1], [3k + 2],
// drawn in order. Queued drawing copies each vertex once, however many
// triangles share it.
void raster_triangles(const PipelineState& state, const Target& target, const RVertex* vertices,
                      int32_t vertex_count, const int32_t* corners, int32_t triangle_count);
void raster_line(const PipelineState& state, const Target& target, const RVertex& a,
                 const RVertex& b);
// Fills the whole colour buffer and depth buffer of the target (the clip
// window does not apply), in order with the primitives around it.
void raster_clear(const Target& target, uint16_t color, uint16_t depth);
// Finishes every queued primitive and clear.
void raster_flush();
// Threads that draw, the calling thread included (1 = all on the calling thread).
void raster_set_threads(int32_t count);

}  // namespace rast
