// The public names of rast.h for the generation this library is built for.
// Everything happens in rast::lib; this file only adapts argument shapes.
#include "platform/rast/rast.h"

#include <cstring>

#include "platform/rast/screen.h"
#include "platform/rast/library.h"
#include "platform/rast/state_block.h"

namespace {

// Copies the five description fields into the library's TexCodes; the data pointer is carried over
// as it is, so the texel data itself is not copied.
rast::TexCodes tex_codes(const RastTexInfo& info) {
    return rast::TexCodes{info.small_lod, info.large_lod, info.aspect, info.format, info.data};
}

}  // namespace

// The library's fog_table reads its own FOG_TABLE_SIZE entries from the caller's array, so a
// mismatch with the public size would read past or short of a RAST_FOG_TABLE_SIZE table.
static_assert(RAST_FOG_TABLE_SIZE == rast::FOG_TABLE_SIZE);

int rast_resolution_size(int32_t code, int32_t* width, int32_t* height) {
    return rast::resolution_size(code, width, height);
}

int rast_check_environment() { return rast::lib::check_environment(); }

// The generation is fixed when this file is compiled, so each build (rast2 or rast3) starts the
// shared library in its own generation.
void rastInit() { rast::lib::init(RIPLA_GEN); }
void rastSelectBoard(int32_t board) { rast::lib::select_board(board); }
void rastShutdown() { rast::lib::shutdown(); }

#if RIPLA_GEN == 2

// A null out or a failed query returns 0 and leaves out untouched. Otherwise the record is
// cleared, so unused boards and config words read 0, and one board is reported with the layout its
// type calls for: type 3 with 4 MiB and 2 units gives config {4, revision, 2, 0, ...}, type 1
// gives {4, 2, 0, ...}. Type 2 stores only the frame-buffer size, and any other type leaves config
// all zero.
int32_t rastQueryHardware(RastHwConfig* out) {
    rast::lib::HardwareFacts facts;
    if (!out || !rast::lib::query_hardware(&facts)) return 0;
    std::memset(out, 0, sizeof *out);
    out->num_boards = 1;
    RastBoard& board = out->boards[0];
    board.type = facts.board_type;
    if (facts.board_type == 0 || facts.board_type == 3) {
        board.config[0] = facts.frame_buffer_mib;
        board.config[1] = facts.frame_buffer_revision;
        board.config[2] = facts.texture_units;
    } else if (facts.board_type == 1) {
        board.config[0] = facts.frame_buffer_mib;
        board.config[1] = facts.texture_units;
    } else if (facts.board_type == 2) {
        board.config[0] = facts.frame_buffer_mib;
    }
    return 1;
}

// The window is not used; the library's display id, which is 0 on failure, becomes 1 or 0.
int32_t rastOpenDisplay(OsWindow*, int32_t resolution, int32_t refresh, int32_t color_format,
                        int32_t origin, int32_t color_buffers, int32_t aux_buffers) {
    return rast::lib::open_display(resolution, refresh, color_format, origin, color_buffers,
                                   aux_buffers) != 0;
}

// Generation 2 has no context to name a display, so this closes whichever display is open.
void rastCloseDisplay() { rast::lib::close_display(rast::lib::ANY_DISPLAY); }

#else

int32_t rastGet(int32_t query, int32_t size, void* out) { return rast::lib::get(query, size, out); }
const char* rastGetString(int32_t code) { return rast::lib::get_string(code); }

// A context is the display's id dressed as a pointer: the caller only keeps
// it, so a context of a display since closed never matches a later one.
RastContext rastOpenDisplay(OsWindow*, int32_t resolution, int32_t refresh, int32_t color_format,
                            int32_t origin, int32_t color_buffers, int32_t aux_buffers) {
    uint32_t id = rast::lib::open_display(resolution, refresh, color_format, origin, color_buffers,
                                          aux_buffers);
    // The id round-trips through uintptr_t; because a failed open gives id 0, a non-null context
    // only comes from a display that opened.
    return id ? reinterpret_cast<RastContext>(uintptr_t(id)) : nullptr;
}

// The library treats id 0 as ANY_DISPLAY, so passing a null context straight through would close
// whatever display is open. Null, and any value that does not fit 32 bits, is therefore sent as
// UINT32_MAX instead.
void rastCloseDisplay(RastContext context) {
    uintptr_t id = reinterpret_cast<uintptr_t>(context);
    // Null or foreign values never name a display.
    rast::lib::close_display(id != 0 && id <= UINT32_MAX ? uint32_t(id) : UINT32_MAX);
}

#endif

void rastBufferClear(uint32_t color, uint8_t alpha, uint32_t depth) {
    rast::lib::buffer_clear(color, alpha, depth);
}
void rastBufferSwap(int32_t interval) { rast::lib::buffer_swap(interval); }

void rastDepthBufferMode(int32_t mode) { rast::lib::depth_buffer_mode(mode); }
void rastDepthBufferFunction(int32_t function) { rast::lib::depth_buffer_function(function); }
void rastDepthMask(int32_t enable) { rast::lib::depth_mask(enable); }
void rastAlphaTestFunction(int32_t function) { rast::lib::alpha_test_function(function); }
void rastAlphaTestReferenceValue(uint8_t value) { rast::lib::alpha_test_reference(value); }
void rastClipWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    rast::lib::clip_window(x0, y0, x1, y1);
}
void rastCullMode(int32_t mode) { rast::lib::cull_mode(mode); }
void rastOrigin(int32_t origin) { rast::lib::origin(origin); }
void rastColorCombine(int32_t function, int32_t factor, int32_t local, int32_t other,
                      int32_t invert) {
    rast::lib::color_combine(function, factor, local, other, invert);
}
void rastAlphaCombine(int32_t function, int32_t factor, int32_t local, int32_t other,
                      int32_t invert) {
    rast::lib::alpha_combine(function, factor, local, other, invert);
}
void rastAlphaBlendFunction(int32_t rgb_src, int32_t rgb_dst, int32_t alpha_src,
                            int32_t alpha_dst) {
    rast::lib::alpha_blend_function(rgb_src, rgb_dst, alpha_src, alpha_dst);
}
void rastConstantColorValue(uint32_t color) { rast::lib::constant_color(color); }
void rastTexCombine(int32_t unit, int32_t rgb_function, int32_t rgb_factor,
                    int32_t alpha_function, int32_t alpha_factor, int32_t rgb_invert,
                    int32_t alpha_invert) {
    rast::lib::tex_combine(unit, rgb_function, rgb_factor, alpha_function, alpha_factor,
                           rgb_invert, alpha_invert);
}
void rastFogMode(int32_t mode) { rast::lib::fog_mode(mode); }
void rastFogColorValue(uint32_t color) { rast::lib::fog_color(color); }
void rastFogTable(const uint8_t table[RAST_FOG_TABLE_SIZE]) { rast::lib::fog_table(table); }
void rastTexFilterMode(int32_t unit, int32_t min_filter, int32_t mag_filter) {
    rast::lib::tex_filter_mode(unit, min_filter, mag_filter);
}
void rastTexMipMapMode(int32_t unit, int32_t mode, int32_t lod_blend) {
    rast::lib::tex_mipmap_mode(unit, mode, lod_blend);
}
void rastTexLodBiasValue(int32_t unit, float bias) { rast::lib::tex_lod_bias(unit, bias); }
void rastTexClampMode(int32_t unit, int32_t s_mode, int32_t t_mode) {
    rast::lib::tex_clamp_mode(unit, s_mode, t_mode);
}

#if RIPLA_GEN == 2

void rastHints(uint32_t type, uint32_t mask) { rast::lib::hints(type, mask); }

static_assert(sizeof(rast::StateBlock) <= sizeof(RastState),
              "the saved state must fit the fixed generation-2 record");

// A null out does nothing. The whole 256-word record is zeroed first, so the words the state block
// does not fill are always 0; the static_assert above guarantees the block fits.
void rastGetState(RastState* out) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    rast::lib::get_state(out->words);
}
// A null record is forwarded as null; acceptance of the record is left to the library.
void rastSetState(const RastState* state) { rast::lib::set_state(state ? state->words : nullptr); }

#else

void rastCoordinateSpace(int32_t space) { rast::lib::coordinate_space(space); }
void rastVertexLayout(int32_t parameter, int32_t offset, int32_t mode) {
    rast::lib::vertex_layout(parameter, offset, mode);
}
// Generation 3 hands the caller's block straight through; its size is the caller's, taken from
// rastGet(RAST_QUERY_STATE_SIZE).
void rastGetState(void* out) { rast::lib::get_state(out); }
void rastSetState(const void* state) { rast::lib::set_state(state); }

#endif

uint32_t rastTexMinAddress(int32_t unit) { return rast::lib::tex_min_address(unit); }
uint32_t rastTexMaxAddress(int32_t unit) { return rast::lib::tex_max_address(unit); }

// The codes are built only when info is given. A null info reaches the library as null, which then
// answers 0, just as the download below is refused and the source ignored.
uint32_t rastTexMemRequired(int32_t even_odd, const RastTexInfo* info) {
    rast::TexCodes codes;
    if (info) codes = tex_codes(*info);
    return rast::lib::tex_mem_required(even_odd, info ? &codes : nullptr);
}

int32_t rastTexDownloadMipMap(int32_t unit, uint32_t address, int32_t even_odd,
                              const RastTexInfo* info) {
    rast::TexCodes codes;
    if (info) codes = tex_codes(*info);
    return rast::lib::tex_download(unit, address, even_odd, info ? &codes : nullptr);
}

void rastTexSource(int32_t unit, uint32_t address, int32_t even_odd, const RastTexInfo* info) {
    rast::TexCodes codes;
    if (info) codes = tex_codes(*info);
    rast::lib::tex_source(unit, address, even_odd, info ? &codes : nullptr);
}

void rastDrawTriangle(const void* a, const void* b, const void* c) {
    rast::lib::draw_triangle(a, b, c);
}
void rastDrawLine(const void* a, const void* b) { rast::lib::draw_line(a, b); }

#if RIPLA_GEN == 3
// The array pointer goes through unchanged; mode and count checks and the reading of each vertex
// through the declared layout happen in the library.
void rastDrawVertexArray(int32_t mode, int32_t count, const void* const* vertices) {
    rast::lib::draw_vertex_array(mode, count, vertices);
}
void rastDrawVertexArrayContiguous(int32_t mode, int32_t count, const void* first,
                                   int32_t stride) {
    rast::lib::draw_vertex_array_contiguous(mode, count, first, stride);
}
#endif

// Bounds, buffer code, stride and destination are all checked by the library, which also produces
// the 0 result.
int32_t rastReadRegion(int32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t dst_stride_bytes, void* dst) {
    return rast::lib::read_region(buffer, x, y, width, height, dst_stride_bytes, dst);
}
