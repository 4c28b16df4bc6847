// The library's operations for both generations at once. The public names of
// rast.h (rast_api.cpp, built once per generation) are thin wrappers over
// these; the generation chosen at init decides how texture codes and vertices
// are read. The recorder sits at this level, so one replayer plays back
// recordings of either generation.
//
// Single-threaded, like the application that calls it.
#pragma once

#include <cstdint>

#include "platform/rast/texture_memory.h"

namespace rast::lib {

// --- Start and stop ---------------------------------------------------------
// Starts the library for a generation with the board of RIPLA_BOARD and, the
// first time RIPLA_RAST_RECORD names a file, starts recording.
void init(int32_t generation);
// The same with the board given as text, and no recording (the replayer).
void init_with_board(int32_t generation, const char* board_text);
void shutdown();
void select_board(int32_t board);
// Prints one line on standard error and returns 0 when RIPLA_BOARD is bad.
int check_environment();

struct HardwareFacts {
    int32_t board_type;
    int32_t texture_units;
    int32_t frame_buffer_mib;
    int32_t frame_buffer_revision;
};
// Generation 2: 0 when the board fails the query.
int32_t query_hardware(HardwareFacts* out);
// Generation 3: bytes written (4) or 0.
int32_t get(int32_t query, int32_t size, void* out);
const char* get_string(int32_t code);
enum : int32_t { QUERY_STATE_SIZE = 0x06, QUERY_TEXTURE_UNITS = 0x13, STRING_HARDWARE = 0xA1 };

// --- Screen ----------------------------------------------------------------
// The new display's id (never 0), or 0 when it did not open.
uint32_t open_display(int32_t resolution, int32_t refresh, int32_t color_format, int32_t origin,
                      int32_t color_buffers, int32_t aux_buffers);
// Closes the display when id is its id, or when id is ANY_DISPLAY.
constexpr uint32_t ANY_DISPLAY = 0;
void close_display(uint32_t id);
void buffer_clear(uint32_t color, uint8_t alpha, uint32_t depth);
void buffer_swap(int32_t interval);
int32_t read_region(int32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t stride_bytes, void* dst);

// --- Render state -------------------------------------------------------------
void depth_buffer_mode(int32_t mode);
void depth_buffer_function(int32_t function);
void depth_mask(int32_t enable);
void alpha_test_function(int32_t function);
void alpha_test_reference(uint8_t value);
void clip_window(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void cull_mode(int32_t mode);
void origin(int32_t origin);
void color_combine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
void alpha_combine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
void alpha_blend_function(int32_t rgb_src, int32_t rgb_dst, int32_t alpha_src, int32_t alpha_dst);
void constant_color(uint32_t color);
void tex_combine(int32_t unit, int32_t rgb_function, int32_t rgb_factor, int32_t alpha_function,
                 int32_t alpha_factor, int32_t rgb_invert, int32_t alpha_invert);
void fog_mode(int32_t mode);
void fog_color(uint32_t color);
void fog_table(const uint8_t* table64);
void tex_filter_mode(int32_t unit, int32_t min_filter, int32_t mag_filter);
void tex_mipmap_mode(int32_t unit, int32_t mode, int32_t lod_blend);
void tex_lod_bias(int32_t unit, float bias);
void tex_clamp_mode(int32_t unit, int32_t s_mode, int32_t t_mode);
void hints(uint32_t type, uint32_t mask);
void coordinate_space(int32_t space);
void vertex_layout(int32_t parameter, int32_t offset, int32_t mode);

// Saved state: state_size() bytes.
uint32_t state_size();
void get_state(void* out);
void set_state(const void* state);

// --- Texture memory -----------------------------------------------------------
uint32_t tex_min_address(int32_t unit);
uint32_t tex_max_address(int32_t unit);
// info may be null (then 0 / refused / ignored).
uint32_t tex_mem_required(int32_t even_odd, const TexCodes* info);
int32_t tex_download(int32_t unit, uint32_t address, int32_t even_odd, const TexCodes* info);
void tex_source(int32_t unit, uint32_t address, int32_t even_odd, const TexCodes* info);

// --- Drawing --------------------------------------------------------------------
enum : int32_t { MODE_POLYGON = 3, MODE_TRIANGLE_STRIP = 4 };
void draw_triangle(const void* a, const void* b, const void* c);
void draw_line(const void* a, const void* b);
void draw_vertex_array(int32_t mode, int32_t count, const void* const* vertices);
void draw_vertex_array_contiguous(int32_t mode, int32_t count, const void* first, int32_t stride);

// --- For the replayer -------------------------------------------------------
// Bytes of a vertex the current format reads (0 without a generation).
int32_t vertex_span();
// Generation of the running library, 0 before init.
int32_t generation();
// Finishes drawing and returns the back buffer (stride = width), or null
// when no display is open.
const uint16_t* finished_back_buffer(int32_t* width, int32_t* height);

}  // namespace rast::lib
