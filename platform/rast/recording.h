// Recording of library calls (RIPLA_RAST_RECORD=path); tools/rast_replay
// plays them back.
//
// File format, all values little-endian:
//   header: the 8 bytes "RIPLAREC", u32 format version (1), u32 generation (2 or 3)
//   then records: u32 operation, u32 payload bytes, payload.
// Payloads are 32-bit words (integers, or floats as their bit pattern) in
// argument order, followed by any data the call reads from the caller:
//   INIT                 generation, then the RIPLA_BOARD text in effect (rest of payload)
//   CLOSE_DISPLAY        1 when the argument named the open display, else 0
//   FOG_TABLE            64 bytes (zeros for a null table), then 1, or 0 for a null table
//   SET_STATE            the state block (its size as the state-size query gives it),
//                        or nothing for a null block
//   TEX_*                unit, address, level mask as the call has them, then
//                        has_info, small_lod, large_lod, aspect, format;
//                        TEX_DOWNLOAD then has_data and the application's texels
//   DRAW_TRIANGLE/LINE   span, then 3 or 2 vertices of span bytes each
//   DRAW_ARRAY           mode, count, span, count vertices of span bytes
//   DRAW_ARRAY_CONTIGUOUS mode, count, stride, span, count vertices of span bytes
// where span is the number of bytes of each vertex that the library reads
// (60 in generation 2; the end of the last declared parameter in generation 3).
// Queries are recorded too (their answers are not); draw calls with a null
// vertex reference or an invalid mode or count are not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <string>
#include <vector>

namespace rast::rec {

constexpr char MAGIC[8] = {'R', 'I', 'P', 'L', 'A', 'R', 'E', 'C'};
constexpr uint32_t FORMAT_VERSION = 1;
constexpr size_t HEADER_BYTES = 16;
constexpr size_t RECORD_HEADER_BYTES = 8;

enum Op : uint32_t {
    OP_INIT = 1,
    OP_SHUTDOWN,
    OP_SELECT_BOARD,
    OP_QUERY_HARDWARE,
    OP_GET,
    OP_GET_STRING,
    OP_OPEN_DISPLAY,
    OP_CLOSE_DISPLAY,
    OP_BUFFER_CLEAR,
    OP_BUFFER_SWAP,
    OP_DEPTH_BUFFER_MODE,
    OP_DEPTH_BUFFER_FUNCTION,
    OP_DEPTH_MASK,
    OP_ALPHA_TEST_FUNCTION,
    OP_ALPHA_TEST_REFERENCE,
    OP_CLIP_WINDOW,
    OP_CULL_MODE,
    OP_ORIGIN,
    OP_COLOR_COMBINE,
    OP_ALPHA_COMBINE,
    OP_ALPHA_BLEND_FUNCTION,
    OP_CONSTANT_COLOR,
    OP_TEX_COMBINE,
    OP_FOG_MODE,
    OP_FOG_COLOR,
    OP_FOG_TABLE,
    OP_TEX_FILTER_MODE,
    OP_TEX_MIPMAP_MODE,
    OP_TEX_LOD_BIAS,
    OP_TEX_CLAMP_MODE,
    OP_HINTS,
    OP_COORDINATE_SPACE,
    OP_VERTEX_LAYOUT,
    OP_GET_STATE,
    OP_SET_STATE,
    OP_TEX_MIN_ADDRESS,
    OP_TEX_MAX_ADDRESS,
    OP_TEX_MEM_REQUIRED,
    OP_TEX_DOWNLOAD,
    OP_TEX_SOURCE,
    OP_DRAW_TRIANGLE,
    OP_DRAW_LINE,
    OP_DRAW_ARRAY,
    OP_DRAW_ARRAY_CONTIGUOUS,
    OP_READ_REGION,
    OP_COUNT
};

// --- Writing ------------------------------------------------------------------

// True while calls are being recorded.
extern bool g_active;
inline bool active() { return g_active; }

// Opens the file and writes the header; prints one line on standard error and
// stays inactive when the file can't be created.
void start(const char* path, int32_t generation);
// Writes buffered records to the file (at every swap and at shutdown).
void flush();
// Flushes and closes the file.
void stop();

// One record, written as it is built; the payload size is filled in when the
// record goes out of scope.
class Record {
public:
    explicit Record(Op op);
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    Record& i32(int32_t v) { return u32(uint32_t(v)); }
    Record& u32(uint32_t v);
    Record& f32(float v);
    Record& bytes(const void* data, size_t count);

private:
    size_t start_;
};

// Records a call whose arguments are 32-bit numbers, when recording: floats
// as their bits, integers as 32-bit words. One line per entry point.
template <typename T>
inline void put(Record& r, T v) {
    if constexpr (std::is_floating_point_v<T>) r.f32(float(v));
    else r.u32(uint32_t(v));
}
template <typename... Args>
inline void record(Op op, Args... args) {
    if (!active()) return;
    Record r(op);
    (put(r, args), ...);
}

}  // namespace rast::rec
