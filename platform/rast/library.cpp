/*
 * Implements the library's public operations (start and stop, the display, render state, texture
 * memory and drawing) over one process-wide Device that holds the board settings, up to two units
 * of texture memory, the screen, the application-visible StateBlock and the PipelineState derived
 * from it. Most operations write a record first when recording is active, then check their
 * arguments and do nothing on a bad value. State setters change the StateBlock and call sync,
 * which rebuilds the pipeline state and vertex format. Drawing reads vertices through the current
 * format, drops non-finite ones and queues triangles. Operations that change memory, the screen or
 * its contents call raster_flush first, so queued work never sees them half-changed.
 */
#include "platform/rast/library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/os.h"
#include "platform/rast/board.h"
#include "platform/rast/core/pipeline.h"
#include "platform/rast/screen.h"
#include "platform/rast/recording.h"
#include "platform/rast/state_block.h"
#include "platform/rast/vertex_format.h"

namespace rast::lib {
namespace {

// The board, its memory, the display and the state: one per process, written
// only by the operations below (on the application's thread). The pipeline
// reads `pipeline` and the buffers between raster_flush calls (a clear is
// queued to it with raster_clear).
struct Device {
    // 2 or 3 only after init_with_board accepts it; release_everything sets it back to 0, and the
    // queries and open_display refuse while it is 0.
    int32_t generation = 0;  // 0 until init
    BoardSettings board;
    std::string board_text;  // as given at init, for the recording
    // Lowered to the first unit whose allocation fails, so units below it are exactly those given
    // memory at init.
    int32_t drawing_units = 0;  // units that have memory: min(reported, 2)
    TextureMemory memory[2];
    Screen display;
    // Counts up across opens so that an old id does not match a newer display; it skips
    // ANY_DISPLAY when it wraps.
    uint32_t last_display_id = 0;
    StateBlock state;
    // Written only by sync; its serial tells the pipeline when to resolve it again.
    PipelineState pipeline{};
    VertexFormat format{};
    Target target{};
    bool stop_on_non_finite = false;  // RIPLA_RAST_CHECK_FINITE
};

// Built on first use with the default state for a zero-sized display, so operations before init
// still see a valid state block.
Device& device() {
    static Device d = [] {
        Device init;
        default_state_block(&init.state, 0, 0);
        return init;
    }();
    return d;
}

// Frame-buffer facts the generation-2 description reports.
constexpr int32_t FRAME_BUFFER_MIB = 16;
constexpr int32_t FRAME_BUFFER_REVISION = 2;

// Checks the unit number before indexing, so an application's unit can be passed straight in; a
// unit whose allocation failed or was released has no bytes.
bool unit_has_memory(const Device& d, int32_t unit) {
    return unit >= 0 && unit < d.drawing_units && d.memory[unit].bytes;
}

// Rebuilds what the pipeline and the vertex reader see from the render state.
// The serial moves only when the result differs: the pipeline resolves the
// state again for every new serial, and most calls set what is already set.
void sync() {
    Device& d = device();
    const StateBlock& s = d.state;
    // A byte copy, so that padding compares equal below.
    PipelineState p;
    std::memcpy(&p, &d.pipeline, sizeof p);
    p.depth_mode = s.depth_mode;
    p.depth_function = s.depth_function;
    p.depth_mask = s.depth_mask;
    p.alpha_test_function = s.alpha_test_function;
    p.alpha_reference = uint8_t(s.alpha_reference);
    // With no display the window collapses to 0..0 both ways and nothing is drawn. With 640x480
    // and a window (-10, 20, 700, 10): x becomes 0..640, and y1 is raised to y0, giving the empty
    // row range 20..20.
    int32_t w = d.display.open ? d.display.width : 0;
    int32_t h = d.display.open ? d.display.height : 0;
    p.clip_x0 = std::clamp(s.clip_x0, 0, w);
    p.clip_y0 = std::clamp(s.clip_y0, 0, h);
    // clip_x0 is already within 0..w, so the bounds handed to std::clamp are ordered, as it
    // requires.
    p.clip_x1 = std::clamp(s.clip_x1, p.clip_x0, w);
    p.clip_y1 = std::clamp(s.clip_y1, p.clip_y0, h);
    p.cull_mode = s.cull_mode;
    p.color_combine = s.color_combine;
    p.alpha_combine = s.alpha_combine;
    p.blend_rgb_src = s.blend_rgb_src;
    p.blend_rgb_dst = s.blend_rgb_dst;
    p.blend_alpha_src = s.blend_alpha_src;
    p.blend_alpha_dst = s.blend_alpha_dst;
    p.constant_color = s.constant_color;
    p.fog_mode = s.fog_mode;
    p.fog_color = s.fog_color;
    std::memcpy(p.fog_table, s.fog_table, sizeof p.fog_table);
    // Generation 2 takes the second unit's own coordinates from a hint bit, later generations from
    // whether the layout enables that slot.
    p.unit1_own_st = d.generation == 2 ? ((s.hints & HINT_UNIT1_OWN_ST) ? 1 : 0)
                                       : s.layout[PARAM_SLOT_ST1].enabled;
    // The board may report fewer than one or more than two units; the pipeline gets 1 or 2.
    p.texture_units = std::clamp(d.board.texture_units, 1, 2);
    for (int32_t i = 0; i < 2; ++i) {
        const UnitSettings& u = s.units[i];
        TexUnitState& t = p.units[i];
        t.min_filter = u.min_filter;
        t.mag_filter = u.mag_filter;
        t.mipmap_mode = u.mipmap_mode;
        t.lod_blend = u.lod_blend;
        t.lod_bias = u.lod_bias;
        t.clamp_s = u.clamp_s;
        t.clamp_t = u.clamp_t;
        t.rgb_function = u.rgb_function;
        t.rgb_factor = u.rgb_factor;
        t.alpha_function = u.alpha_function;
        t.alpha_factor = u.alpha_factor;
        t.rgb_invert = u.rgb_invert;
        t.alpha_invert = u.alpha_invert;
        // Cleared first so that a source which no longer fits, or a unit without memory, leaves an
        // empty view rather than one into memory that was freed or reused.
        t.source = TextureView{};
        if (u.source.set && unit_has_memory(d, i) &&
            texture_range_fits(d.memory[i], u.source.address, texture_chain_bytes(u.source.shape)))
            make_texture_view(&t.source, d.memory[i].bytes.get(), d.memory[i].size, u.source.address,
                              u.source.shape);
    }
    // Only a real change moves the serial; a setter that repeats the current value costs the
    // pipeline nothing.
    if (std::memcmp(&p, &d.pipeline, sizeof p) != 0) {
        p.serial = d.pipeline.serial + 1;
        std::memcpy(&d.pipeline, &p, sizeof p);
    }
    // The vertex format is rebuilt on every call and is not part of the compare above.
    d.format = make_vertex_format(d.generation, s);
}

// Flushes before freeing the screen and memory, since queued work may still read them, and ends
// with a sync so the pipeline holds no texture view into the freed memory.
void release_everything() {
    Device& d = device();
    raster_flush();
    screen_release(&d.display);
    d.target = Target{};
    for (TextureMemory& m : d.memory) m = TextureMemory{};
    d.drawing_units = 0;
    d.generation = 0;
    default_state_block(&d.state, 0, 0);
    sync();
}

// Always five integers, a present flag and four codes, zeros when info is null, so every entry has
// the same size.
void record_tex(rec::Record& r, const TexCodes* info) {
    if (info) r.i32(1).i32(info->small_lod).i32(info->large_lod).i32(info->aspect).i32(info->format);
    else r.i32(0).i32(0).i32(0).i32(0).i32(0);
}

// With RIPLA_RAST_CHECK_FINITE=1 a NaN or infinity in any value a vertex
// gives stops the process with the values: long runs of a program use it to
// show that none ever reaches the library.
void check_finite(const RVertex& v) {
    // Every value read from a vertex is checked, not only the ones that decide whether it is
    // drawn.
    const float values[] = {v.x, v.y, v.oow, v.r, v.g, v.b, v.a, v.s0, v.t0, v.s1, v.t1};
    for (float f : values) {
        if (std::isfinite(f)) continue;
        std::fprintf(stderr,
                     "rast: a non-finite vertex value reached the library: x %g y %g oow %g "
                     "r %g g %g b %g a %g s0 %g t0 %g s1 %g t1 %g\n",
                     v.x, v.y, v.oow, v.r, v.g, v.b, v.a, v.s0, v.t0, v.s1, v.t1);
        // Stops at the first non-finite value after printing all of them.
        std::abort();
    }
}

// Vertices with an infinite or NaN position or 1/w draw nothing.
bool drawable(const Device& d, const RVertex& v) {
    if (d.stop_on_non_finite) check_finite(v);
    // Only position and 1/w decide; a non-finite colour or texture coordinate does not stop the
    // vertex here.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.oow);
}

// One bad corner drops the whole triangle.
inline void submit_triangle(const RVertex& a, const RVertex& b, const RVertex& c) {
    const Device& d = device();
    if (!drawable(d, a) || !drawable(d, b) || !drawable(d, c)) return;
    raster_triangle(d.pipeline, d.target, a, b, c);
}

// Takes each vertex from the pointer list when one is given, otherwise from first plus i times
// stride; the product is 64-bit so a large index and stride cannot overflow. Each record holds
// span bytes per vertex.
void record_vertices(rec::Record& r, int32_t count, const void* const* list, const void* first,
                     int32_t stride, int32_t span) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* v = list ? static_cast<const uint8_t*>(list[i])
                                : static_cast<const uint8_t*>(first) + int64_t(i) * stride;
        r.bytes(v, size_t(span));
    }
}

// Strips keep every triangle's orientation: odd triangles swap their first
// two vertices, so (v1, v2, v3) is drawn as (v2, v1, v3). A polygon is a fan
// about its first vertex. Vertices are read and checked once each and go to
// the pipeline a chunk at a time with their triangles; a chunk begins with
// the vertices the next triangle still needs (a strip's last two, a fan's
// centre and last one). A triangle with a vertex that cannot be drawn is left out.
template <typename VertexAt>
void draw_array(int32_t mode, int32_t count, VertexAt vertex_at) {
    // Vertices per chunk; the arrays below live on the stack.
    enum : int32_t { CHUNK = 256 };
    const Device& d = device();
    const bool strip = mode == MODE_TRIANGLE_STRIP;
    RVertex v[CHUNK];
    bool ok[CHUNK];
    int32_t corners[3 * CHUNK];
    int32_t held = 0;  // vertices in v
    for (int32_t next = 0; next < count;) {
        // After a carry this is 2, so the loop below adds only triangles whose last corner is new;
        // the carried ones were drawn in the previous chunk.
        const int32_t first_new = held;
        for (; held < CHUNK && next < count; ++held, ++next) {
            read_vertex(&v[held], d.format, vertex_at(next));
            ok[held] = drawable(d, v[held]);
        }
        int32_t n = 0;
        // Triangle j ends at vertex j; none ends before the third vertex.
        for (int32_t j = std::max(first_new, 2); j < held; ++j) {
            int32_t a = j - 2, b = j - 1;
            if (!strip) a = 0;
            else if ((next - held + j) % 2) std::swap(a, b);
            if (!ok[a] || !ok[b] || !ok[j]) continue;
            corners[n++] = a;
            corners[n++] = b;
            corners[n++] = j;
        }
        // The pipeline gets every vertex of the chunk and the corner indices into it, n / 3
        // triangles.
        if (n > 0) raster_triangles(d.pipeline, d.target, v, held, corners, n / 3);
        if (next < count) {  // the chunk is full: held == CHUNK
            // A fan's centre stays in v[0] untouched; a strip needs its last two vertices instead.
            if (strip) {
                v[0] = v[held - 2];
                ok[0] = ok[held - 2];
            }
            v[1] = v[held - 1];
            ok[1] = ok[held - 1];
            held = 2;
        }
    }
}

}  // namespace

// --- Start and stop -----------------------------------------------------------

int check_environment() {
    // Only checks that RIPLA_BOARD parses; the result is discarded and the message goes to stderr.
    BoardSettings board;
    std::string error;
    if (!parse_board_settings(&board, std::getenv("RIPLA_BOARD"), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 0;
    }
    return 1;
}

// Any generation but 2 or 3 is ignored before anything is released.
void init_with_board(int32_t generation, const char* board_text) {
    if (generation != 2 && generation != 3) return;
    // Starts from nothing, so calling it twice leaves no display, memory or state from the first
    // call.
    release_everything();
    Device& d = device();
    d.board_text = board_text ? board_text : "";
    std::string error;
    // The program checks the environment before it starts the library; a bad
    // text here (a hand-made recording) leaves the default board.
    if (!parse_board_settings(&d.board, d.board_text.c_str(), &error)) d.board = BoardSettings{};
    d.generation = generation;
    // An allocation failure ends the loop: 2 units with unit 1 failing leave drawing_units at 1.
    d.drawing_units = std::min(d.board.texture_units, 2);
    for (int32_t i = 0; i < d.drawing_units; ++i)
        if (!texture_memory_allocate(&d.memory[i], d.board.texture_memory)) d.drawing_units = i;
    default_state_block(&d.state, 0, 0);
    sync();
    // Recorded after the board is parsed, with the text as given, so a replay parses the same
    // text.
    if (rec::active()) rec::Record(rec::OP_INIT).i32(generation).bytes(d.board_text.data(), d.board_text.size());
}

void init(int32_t generation) {
    const char* path = std::getenv("RIPLA_RAST_RECORD");
    // Started before init_with_board so that its OP_INIT is in the recording; an active recording
    // is kept.
    if (path && *path && !rec::active()) rec::start(path, generation);
    const char* board = std::getenv("RIPLA_BOARD");
    init_with_board(generation, board ? board : "");
    const char* check = std::getenv("RIPLA_RAST_CHECK_FINITE");
    // Any value but empty or "0" turns the check on; it is read after init_with_board and so
    // survives a later re-init from a recording.
    device().stop_on_non_finite = check && *check && std::strcmp(check, "0") != 0;
}

// Recorded before the release, then flushed so the recording is complete on disk.
void shutdown() {
    rec::record(rec::OP_SHUTDOWN);
    release_everything();
    rec::flush();
}

void select_board(int32_t board) {
    // There is one board; selecting it changes nothing.
    rec::record(rec::OP_SELECT_BOARD, board);
}

// A board may be set to fail this query; the frame-buffer facts are the fixed ones above.
int32_t query_hardware(HardwareFacts* out) {
    rec::record(rec::OP_QUERY_HARDWARE);
    const Device& d = device();
    if (d.generation == 0 || d.board.fail_query || !out) return 0;
    out->board_type = d.board.board_type;
    out->texture_units = d.board.texture_units;
    out->frame_buffer_mib = FRAME_BUFFER_MIB;
    out->frame_buffer_revision = FRAME_BUFFER_REVISION;
    return 1;
}

// Writes exactly four bytes and returns how many were written, 0 on any refusal.
int32_t get(int32_t query, int32_t size, void* out) {
    rec::record(rec::OP_GET, query, size);
    const Device& d = device();
    if (d.generation == 0 || !out || size < 4) return 0;
    int32_t answer;
    if (query == QUERY_TEXTURE_UNITS && !d.board.fail_query) answer = d.board.texture_units;
    else if (query == QUERY_STATE_SIZE && !d.board.fail_state_size) answer = int32_t(state_size());
    else return 0;
    std::memcpy(out, &answer, 4);
    return 4;
}

// Anything but the hardware string, or no init, gives an empty string rather than null.
const char* get_string(int32_t code) {
    rec::record(rec::OP_GET_STRING, code);
    const Device& d = device();
    if (d.generation == 0 || code != STRING_HARDWARE) return "";
    return d.board.name.c_str();
}

// --- Screen --------------------------------------------------------------------

uint32_t open_display(int32_t resolution, int32_t refresh, int32_t color_format, int32_t origin,
                      int32_t color_buffers, int32_t aux_buffers) {
    // Recorded before the checks so a replay repeats refused calls as well.
    rec::record(rec::OP_OPEN_DISPLAY, resolution, refresh, color_format, origin, color_buffers, aux_buffers);
    Device& d = device();
    int32_t width = 0, height = 0;
    if (d.generation == 0 || d.display.open) return 0;
    if (!resolution_size(resolution, &width, &height)) return 0;
    // 0 to 8 or 255 only.
    if (!((refresh >= 0 && refresh <= 8) || refresh == 255)) return 0;
    if (color_format != 1 || origin != 0 || aux_buffers != 1) return 0;
    if (color_buffers != 2 && color_buffers != 3) return 0;
    if (board_refuses(d.board, resolution, color_buffers)) return 0;
    // Flushed so no queued work is running when the screen buffers and target change.
    raster_flush();
    if (!screen_allocate(&d.display, width, height, color_buffers)) return 0;
    d.last_display_id += 1;
    // ANY_DISPLAY is never handed out as an id.
    if (d.last_display_id == ANY_DISPLAY) d.last_display_id = 1;
    d.display.id = d.last_display_id;
    d.target = d.display.target();
    // The new size resets the render state to its defaults, so settings made before the open are
    // lost.
    default_state_block(&d.state, width, height);
    sync();
    return d.display.id;
}

// ANY_DISPLAY closes whatever is open; the record holds only whether the call matched.
void close_display(uint32_t id) {
    Device& d = device();
    bool matches = d.display.open && (id == ANY_DISPLAY || id == d.display.id);
    rec::record(rec::OP_CLOSE_DISPLAY, matches ? 1 : 0);
    if (!matches) return;
    raster_flush();
    screen_release(&d.display);
    d.target = Target{};
    // With no display, sync collapses the clip window, so later draws also see an empty window.
    sync();
}

void buffer_clear(uint32_t color, uint8_t alpha, uint32_t depth) {
    rec::record(rec::OP_BUFFER_CLEAR, color, alpha, depth);
    Device& d = device();
    if (!d.display.open) return;
    // The colour buffers have no alpha; the alpha value has nowhere to go.
    // Queued, so that workers still finishing the last frame need not stop.
    raster_clear(d.target, color_to_565(color), uint16_t(std::min<uint32_t>(depth, 0xffff)));
}

void buffer_swap(int32_t interval) {
    if (rec::active()) {
        // Every swap flushes the recording, so a recording cut short still ends on a whole frame.
        rec::Record(rec::OP_BUFFER_SWAP).i32(interval);
        rec::flush();
    }
    Device& d = device();
    if (!d.display.open) return;
    raster_flush();
    screen_rotate(&d.display);
    // The back buffer moved, so the target is taken again after the rotation.
    d.target = d.display.target();
    // The row stride is given as the width; any positive interval becomes a wait of one.
    os_present(d.display.front_pixels(), d.display.width, d.display.height, d.display.width,
               interval > 0 ? 1 : 0);
}

int32_t read_region(int32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t stride_bytes, void* dst) {
    rec::record(rec::OP_READ_REGION, buffer, x, y, width, height, stride_bytes);
    const Device& d = device();
    if (!d.display.open) return 0;
    // Flushed so the read sees everything drawn so far.
    raster_flush();
    return screen_read(d.display, buffer, x, y, width, height, stride_bytes, dst);
}

// --- Render state -------------------------------------------------------------

void depth_buffer_mode(int32_t mode) {
    // The state setters below share one pattern: record, check, write the StateBlock, sync; a
    // refused value leaves the state and serial alone.
    rec::record(rec::OP_DEPTH_BUFFER_MODE, mode);
    if (!valid_depth_mode(mode)) return;
    device().state.depth_mode = mode;
    sync();
}

void depth_buffer_function(int32_t function) {
    rec::record(rec::OP_DEPTH_BUFFER_FUNCTION, function);
    if (!valid_compare_function(function)) return;
    device().state.depth_function = function;
    sync();
}

void depth_mask(int32_t enable) {
    rec::record(rec::OP_DEPTH_MASK, enable);
    if (!valid_flag(enable)) return;
    device().state.depth_mask = enable;
    sync();
}

void alpha_test_function(int32_t function) {
    rec::record(rec::OP_ALPHA_TEST_FUNCTION, function);
    if (!valid_compare_function(function)) return;
    device().state.alpha_test_function = function;
    sync();
}

void alpha_test_reference(uint8_t value) {
    rec::record(rec::OP_ALPHA_TEST_REFERENCE, value);
    device().state.alpha_reference = value;
    sync();
}

void clip_window(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    rec::record(rec::OP_CLIP_WINDOW, x0, y0, x1, y1);
    StateBlock& s = device().state;
    // Stored as given and clamped only in the pipeline copy by sync, so get_state returns the
    // window unclamped and a later open reapplies it to the new size.
    s.clip_x0 = x0;
    s.clip_y0 = y0;
    s.clip_x1 = x1;
    s.clip_y1 = y1;
    sync();
}

void cull_mode(int32_t mode) {
    rec::record(rec::OP_CULL_MODE, mode);
    if (!valid_cull_mode(mode)) return;
    device().state.cull_mode = mode;
    sync();
}

void origin(int32_t origin) {
    rec::record(rec::OP_ORIGIN, origin);
    if (!valid_origin(origin)) return;
    device().state.origin = origin;
    sync();
}

void color_combine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert) {
    rec::record(rec::OP_COLOR_COMBINE, function, factor, local, other, invert);
    Combine c{function, factor, local, other, invert};
    if (!valid_combine(c)) return;
    device().state.color_combine = c;
    sync();
}

void alpha_combine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert) {
    rec::record(rec::OP_ALPHA_COMBINE, function, factor, local, other, invert);
    Combine c{function, factor, local, other, invert};
    if (!valid_combine(c)) return;
    device().state.alpha_combine = c;
    sync();
}

void alpha_blend_function(int32_t rgb_src, int32_t rgb_dst, int32_t alpha_src, int32_t alpha_dst) {
    rec::record(rec::OP_ALPHA_BLEND_FUNCTION, rgb_src, rgb_dst, alpha_src, alpha_dst);
    if (!valid_blend_factor(rgb_src) || !valid_blend_factor(rgb_dst) ||
        !valid_blend_factor(alpha_src) || !valid_blend_factor(alpha_dst))
        return;
    StateBlock& s = device().state;
    s.blend_rgb_src = rgb_src;
    s.blend_rgb_dst = rgb_dst;
    s.blend_alpha_src = alpha_src;
    s.blend_alpha_dst = alpha_dst;
    sync();
}

void constant_color(uint32_t color) {
    rec::record(rec::OP_CONSTANT_COLOR, color);
    device().state.constant_color = color;
    sync();
}

void tex_combine(int32_t unit, int32_t rgb_function, int32_t rgb_factor, int32_t alpha_function,
                 int32_t alpha_factor, int32_t rgb_invert, int32_t alpha_invert) {
    rec::record(rec::OP_TEX_COMBINE, unit, rgb_function, rgb_factor, alpha_function, alpha_factor, rgb_invert, alpha_invert);
    if (unit < 0 || unit > 1 ||
        !valid_tex_combine(rgb_function, rgb_factor, alpha_function, alpha_factor, rgb_invert,
                           alpha_invert))
        return;
    UnitSettings& u = device().state.units[unit];
    u.rgb_function = rgb_function;
    u.rgb_factor = rgb_factor;
    u.alpha_function = alpha_function;
    u.alpha_factor = alpha_factor;
    u.rgb_invert = rgb_invert;
    u.alpha_invert = alpha_invert;
    sync();
}

void fog_mode(int32_t mode) {
    rec::record(rec::OP_FOG_MODE, mode);
    if (!valid_fog_mode(mode)) return;
    device().state.fog_mode = mode;
    sync();
}

void fog_color(uint32_t color) {
    rec::record(rec::OP_FOG_COLOR, color);
    device().state.fog_color = color;
    sync();
}

void fog_table(const uint8_t* table64) {
    if (rec::active()) {
        uint8_t zero[FOG_TABLE_SIZE] = {};
        // A null table is recorded as zeros with a flag of 0, so the entry keeps its size.
        rec::Record(rec::OP_FOG_TABLE).bytes(table64 ? table64 : zero, FOG_TABLE_SIZE).i32(table64 ? 1 : 0);
    }
    if (!table64) return;
    std::memcpy(device().state.fog_table, table64, FOG_TABLE_SIZE);
    sync();
}

void tex_filter_mode(int32_t unit, int32_t min_filter, int32_t mag_filter) {
    rec::record(rec::OP_TEX_FILTER_MODE, unit, min_filter, mag_filter);
    if (unit < 0 || unit > 1 || !valid_filter(min_filter) || !valid_filter(mag_filter)) return;
    UnitSettings& u = device().state.units[unit];
    u.min_filter = min_filter;
    u.mag_filter = mag_filter;
    sync();
}

void tex_mipmap_mode(int32_t unit, int32_t mode, int32_t lod_blend) {
    rec::record(rec::OP_TEX_MIPMAP_MODE, unit, mode, lod_blend);
    if (unit < 0 || unit > 1 || !valid_mipmap_mode(mode) || !valid_flag(lod_blend)) return;
    UnitSettings& u = device().state.units[unit];
    u.mipmap_mode = mode;
    u.lod_blend = lod_blend;
    sync();
}

void tex_lod_bias(int32_t unit, float bias) {
    rec::record(rec::OP_TEX_LOD_BIAS, unit, bias);
    if (unit < 0 || unit > 1 || !valid_lod_bias(bias)) return;
    device().state.units[unit].lod_bias = bias;
    sync();
}

void tex_clamp_mode(int32_t unit, int32_t s_mode, int32_t t_mode) {
    rec::record(rec::OP_TEX_CLAMP_MODE, unit, s_mode, t_mode);
    if (unit < 0 || unit > 1 || !valid_clamp(s_mode) || !valid_clamp(t_mode)) return;
    UnitSettings& u = device().state.units[unit];
    u.clamp_s = s_mode;
    u.clamp_t = t_mode;
    sync();
}

void hints(uint32_t type, uint32_t mask) {
    rec::record(rec::OP_HINTS, type, mask);
    // Only type 0 is taken; its mask replaces all hints.
    if (type != 0) return;
    device().state.hints = mask;
    sync();
}

void coordinate_space(int32_t space) {
    rec::record(rec::OP_COORDINATE_SPACE, space);
    if (!valid_coordinate_space(space)) return;
    device().state.coordinate_space = space;
    sync();
}

void vertex_layout(int32_t parameter, int32_t offset, int32_t mode) {
    rec::record(rec::OP_VERTEX_LAYOUT, parameter, offset, mode);
    int32_t slot = param_slot(parameter);
    if (slot < 0) return;
    LayoutEntry& e = device().state.layout[slot];
    // Mode 0 disables the slot; mode 1 enables it at an offset within range; anything else changes
    // nothing and skips the sync.
    if (mode == 0) e = LayoutEntry{0, 0};
    else if (mode == 1 && offset >= 0 && offset <= MAX_LAYOUT_OFFSET) e = LayoutEntry{1, offset};
    else return;
    sync();
}

// The size callers must give get_state and set_state.
uint32_t state_size() { return uint32_t(sizeof(StateBlock)); }

void get_state(void* out) {
    rec::record(rec::OP_GET_STATE);
    if (out) std::memcpy(out, &device().state, sizeof(StateBlock));
}

void set_state(const void* state) {
    if (rec::active()) {
        rec::Record r(rec::OP_SET_STATE);
        // A null block is recorded with no bytes.
        if (state) r.bytes(state, sizeof(StateBlock));
    }
    if (!state) return;
    StateBlock block;
    std::memcpy(&block, state, sizeof block);
    // A block without the magic is ignored whole; one with it is merged, keeping only what
    // merge_valid_state accepts.
    if (block.magic != RENDER_STATE_MAGIC) return;
    merge_valid_state(&device().state, block);
    sync();
}

// --- Texture memory -----------------------------------------------------------

uint32_t tex_min_address(int32_t unit) {
    rec::record(rec::OP_TEX_MIN_ADDRESS, unit);
    // Texture memory of every unit starts at address 0.
    return 0;
}

uint32_t tex_max_address(int32_t unit) {
    rec::record(rec::OP_TEX_MAX_ADDRESS, unit);
    const Device& d = device();
    // The end address is the unit's memory size, 0 for a unit without memory.
    return unit_has_memory(d, unit) ? d.memory[unit].size : 0;
}

uint32_t tex_mem_required(int32_t even_odd, const TexCodes* info) {
    if (rec::active()) {
        rec::Record r(rec::OP_TEX_MEM_REQUIRED);
        r.i32(even_odd);
        record_tex(r, info);
    }
    TexShape shape;
    // Only both level sets at once are supported; anything else needs 0 bytes.
    if (even_odd != LEVEL_MASK_BOTH || !info || !decode_texture(&shape, device().generation, *info))
        return 0;
    return texture_chain_bytes(shape);
}

int32_t tex_download(int32_t unit, uint32_t address, int32_t even_odd, const TexCodes* info) {
    Device& d = device();
    TexShape shape;
    // Decoded before recording, since the record's data length comes from the shape.
    bool decoded = info && decode_texture(&shape, d.generation, *info);
    if (rec::active()) {
        rec::Record r(rec::OP_TEX_DOWNLOAD);
        r.i32(unit).u32(address).i32(even_odd);
        record_tex(r, info);
        bool data = decoded && info->data;
        r.i32(data ? 1 : 0);
        if (data) r.bytes(info->data, texture_host_bytes(shape));
    }
    if (!decoded || !info->data || even_odd != LEVEL_MASK_BOTH || !unit_has_memory(d, unit)) return 0;
    if (!texture_range_fits(d.memory[unit], address, texture_chain_bytes(shape))) return 0;
    // The pipeline may be reading this memory for textures already queued.
    raster_flush();
    const uint8_t* src = static_cast<const uint8_t*>(info->data);
    uint8_t* dst = d.memory[unit].bytes.get() + address;
    // Source levels are packed at their host size, while destination levels advance by their size
    // in texture memory, which can differ.
    for (int32_t k = 0; k < shape.level_count; ++k) {
        uint32_t bytes = texture_host_level_bytes(shape, k);
        std::memcpy(dst, src, bytes);
        src += bytes;
        dst += texture_level_bytes(shape, k);
    }
    return 1;
}

void tex_source(int32_t unit, uint32_t address, int32_t even_odd, const TexCodes* info) {
    if (rec::active()) {
        rec::Record r(rec::OP_TEX_SOURCE);
        r.i32(unit).u32(address).i32(even_odd);
        record_tex(r, info);
    }
    Device& d = device();
    TexShape shape;
    if (!info || even_odd != LEVEL_MASK_BOTH || !decode_texture(&shape, d.generation, *info)) return;
    if (!unit_has_memory(d, unit) ||
        !texture_range_fits(d.memory[unit], address, texture_chain_bytes(shape)))
        return;
    // Set only once the whole chain fits, so sync makes a view from it without another failure
    // path.
    d.state.units[unit].source = TexSource{1, address, shape};
    sync();
}

// --- Drawing --------------------------------------------------------------------

void draw_triangle(const void* a, const void* b, const void* c) {
    const Device& d = device();
    // Recorded even with no display open, as long as all three pointers are given, with the
    // current span.
    if (rec::active() && a && b && c) {
        const void* list[3] = {a, b, c};
        rec::Record r(rec::OP_DRAW_TRIANGLE);
        r.i32(d.format.span);
        record_vertices(r, 3, list, nullptr, 0, d.format.span);
    }
    if (!d.display.open || !a || !b || !c) return;
    RVertex va, vb, vc;
    read_vertex(&va, d.format, a);
    read_vertex(&vb, d.format, b);
    read_vertex(&vc, d.format, c);
    submit_triangle(va, vb, vc);
}

void draw_line(const void* a, const void* b) {
    const Device& d = device();
    if (rec::active() && a && b) {
        const void* list[2] = {a, b};
        rec::Record r(rec::OP_DRAW_LINE);
        r.i32(d.format.span);
        record_vertices(r, 2, list, nullptr, 0, d.format.span);
    }
    if (!d.display.open || !a || !b) return;
    RVertex va, vb;
    read_vertex(&va, d.format, a);
    read_vertex(&vb, d.format, b);
    if (!drawable(d, va) || !drawable(d, vb)) return;
    raster_line(d.pipeline, d.target, va, vb);
}

void draw_vertex_array(int32_t mode, int32_t count, const void* const* vertices) {
    const Device& d = device();
    bool valid = (mode == MODE_POLYGON || mode == MODE_TRIANGLE_STRIP) && count >= 3 && vertices;
    // Every pointer is checked before recording, so a recorded array never holds a null vertex.
    for (int32_t i = 0; valid && i < count; ++i) valid = vertices[i] != nullptr;
    if (rec::active() && valid) {
        rec::Record r(rec::OP_DRAW_ARRAY);
        r.i32(mode).i32(count).i32(d.format.span);
        record_vertices(r, count, vertices, nullptr, 0, d.format.span);
    }
    if (!valid || !d.display.open) return;
    // The lambda hands draw_array each vertex's address by index.
    draw_array(mode, count, [vertices](int32_t i) { return vertices[i]; });
}

void draw_vertex_array_contiguous(int32_t mode, int32_t count, const void* first, int32_t stride) {
    const Device& d = device();
    // The stride is not checked and may be any value, even zero.
    bool valid = (mode == MODE_POLYGON || mode == MODE_TRIANGLE_STRIP) && count >= 3 && first;
    if (rec::active() && valid) {
        rec::Record r(rec::OP_DRAW_ARRAY_CONTIGUOUS);
        r.i32(mode).i32(count).i32(stride).i32(d.format.span);
        record_vertices(r, count, nullptr, first, stride, d.format.span);
    }
    if (!valid || !d.display.open) return;
    const uint8_t* base = static_cast<const uint8_t*>(first);
    // 64-bit product, as in record_vertices.
    draw_array(mode, count, [base, stride](int32_t i) { return base + int64_t(i) * stride; });
}

int32_t vertex_span() { return device().format.span; }
int32_t generation() { return device().generation; }

const uint16_t* finished_back_buffer(int32_t* width, int32_t* height) {
    const Device& d = device();
    if (!d.display.open) return nullptr;
    // Flushed so the back buffer holds everything drawn; width and height are written only when a
    // display is open.
    raster_flush();
    *width = d.display.width;
    *height = d.display.height;
    return d.display.back();
}

}  // namespace rast::lib
