/*
 * Checks a recording's header (magic, format version, generation 2 or 3), then walks its records,
 * each a fixed header of operation and payload length followed by the payload, and turns every
 * record into the matching library call. Payload reads are little-endian and bounds-checked, with
 * failures gathered into one sticky flag. At each buffer swap the finished back buffer is
 * checksummed and copied, and the frame is timed with the checksum and hook time left out. replay
 * always shuts the library down afterwards; replay_file maps a file and passes its bytes to
 * replay.
 */
#include "tools/rast_replay/replay.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rast/library.h"
#include "platform/rast/recording.h"
#include "platform/rast/texture_memory.h"

namespace rast::rec {
namespace {

// Reads the payload of one record; every read checks the bounds.
struct Payload {
    // Start of the record's payload; at is the read position within it and never passes size.
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Once cleared it stays false, so a run of reads can be checked once at the end.
    bool ok = true;

    uint32_t u32() {
        // Written as size - at rather than at + 4 so the test cannot overflow; a failed read
        // leaves at unchanged and yields 0.
        if (at > size || size - at < 4) {
            ok = false;
            return 0;
        }
        // Assembled byte by byte, low byte first, so the result does not depend on the host's byte
        // order or alignment.
        uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                     uint32_t(data[at + 3]) << 24;
        at += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    float f32() {
        uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    const uint8_t* bytes(size_t count) {
        // Relies on at never passing size; on success the pointer refers into the recording
        // itself, and nothing is copied.
        if (count > size - at) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + at;
        at += count;
        return p;
    }
    size_t left() const { return size - at; }
};

// CPU time of the given clock in seconds; t starts zeroed.
double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Reads a presence flag and four codes; all five are always read so the payload stays aligned even
// when the flag says no texture. data is cleared, and only a download with texels sets it.
bool read_tex(Payload& p, TexCodes* codes) {
    bool has = p.i32() != 0;
    codes->small_lod = p.i32();
    codes->large_lod = p.i32();
    codes->aspect = p.i32();
    codes->format = p.i32();
    codes->data = nullptr;
    return has;
}

}  // namespace

// Each byte is folded in with XOR and then multiplied by the 64-bit FNV prime; with count 0 the
// seed comes back unchanged.
uint64_t fnv1a(const void* data, size_t count, uint64_t hash) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

namespace {

// out is reset first, so after a failure it holds only the frames up to the bad record.
int replay_records(ReplayResult* out, const uint8_t* data, size_t size, std::string* error, const SwapHook* hook) {
    *out = ReplayResult{};
    if (size < HEADER_BYTES || std::memcmp(data, MAGIC, sizeof MAGIC) != 0) {
        *error = "not a recording of library calls";
        return 0;
    }
    // The version and generation are the two 32-bit words right after the magic.
    Payload header{data + 8, 8};
    uint32_t version = header.u32();
    int32_t generation = header.i32();
    if (version != FORMAT_VERSION) {
        *error = "recording format version " + std::to_string(version) + " (this replayer reads " +
                 std::to_string(FORMAT_VERSION) + ")";
        return 0;
    }
    if (generation != 2 && generation != 3) {
        *error = "recording of unknown generation " + std::to_string(generation);
        return 0;
    }
    out->generation = generation;

    using Clock = std::chrono::steady_clock;
    // excluded sums the time spent on checksums, frame copies and the swap hook, which is kept out
    // of both the total and each frame's time.
    Clock::duration excluded{};
    Clock::time_point begin = Clock::now();
    Clock::time_point frame_begin = begin;
    // Frame time is (now - frame_begin) minus the growth of excluded since the frame began: a
    // frame spanning 30 ms with 2 ms of checksum counts 28 ms.
    Clock::duration excluded_at_frame_begin{};
    const double caller0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID), process0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    std::vector<const void*> list;
    // Receives output the replay does not keep: get results, state blocks, read pixels, and the
    // pointer for zero-span vertices.
    std::vector<uint8_t> scratch(64 * 1024);
    size_t at = HEADER_BYTES;
    // at still points at the start of the failing record here, so the message names that record's
    // offset.
    auto fail = [&](const std::string& what) {
        *error = what + " at byte " + std::to_string(at);
        return 0;
    };

    while (at < size) {
        if (size - at < RECORD_HEADER_BYTES) return fail("truncated record header");
        Payload head{data + at, RECORD_HEADER_BYTES};
        uint32_t op = head.u32();
        uint32_t length = head.u32();
        // The length is checked against what follows the record header, using subtraction so it
        // cannot overflow.
        if (length > size - at - RECORD_HEADER_BYTES) return fail("truncated record");
        Payload p{data + at + RECORD_HEADER_BYTES, length};
        // Vertex records must carry every byte the current format reads.
        auto vertices = [&](int32_t count, int32_t span) -> const uint8_t* {
            // The recorded span must cover at least the library's current vertex size, and count
            // times span, computed in 64 bits, must equal the rest of the payload exactly: a
            // triangle with span 32 needs exactly 96 bytes left.
            if (span < lib::vertex_span() || span < 0 || count < 0) return nullptr;
            if (uint64_t(count) * uint64_t(span) != p.left()) return nullptr;
            const uint8_t* v = p.bytes(size_t(count) * size_t(span));
            // A span of 0 reads nothing; the pointers must still be valid.
            return v && span > 0 ? v : scratch.data();
        };
        switch (op) {
            case OP_INIT: {
                int32_t gen = p.i32();
                std::string board(reinterpret_cast<const char*>(p.bytes(p.left())), p.left());
                // The board name is the rest of the payload; the generation is checked before init
                // is called.
                if (gen != 2 && gen != 3) return fail("bad generation in start record");
                lib::init_with_board(gen, board.c_str());
                break;
            }
            case OP_SHUTDOWN: lib::shutdown(); break;
            case OP_SELECT_BOARD: lib::select_board(p.i32()); break;
            case OP_QUERY_HARDWARE: {
                lib::HardwareFacts facts;
                lib::query_hardware(&facts);
                break;
            }
            case OP_GET: {
                int32_t query = p.i32();
                int32_t want = p.i32();
                // The request is capped at the current scratch size, so the library never writes
                // past it.
                lib::get(query, std::min(want, int32_t(scratch.size())), scratch.data());
                break;
            }
            case OP_GET_STRING: lib::get_string(p.i32()); break;
            case OP_OPEN_DISPLAY: {
                int32_t a[6];
                for (int32_t& v : a) v = p.i32();
                lib::open_display(a[0], a[1], a[2], a[3], a[4], a[5]);
                break;
            }
            case OP_CLOSE_DISPLAY:
                // Only a recorded value of 1 closes anything, and then it closes any display.
                if (p.i32() == 1) lib::close_display(lib::ANY_DISPLAY);
                break;
            case OP_BUFFER_CLEAR: {
                uint32_t color = p.u32();
                uint32_t alpha = p.u32();
                lib::buffer_clear(color, uint8_t(alpha), p.u32());
                break;
            }
            case OP_BUFFER_SWAP: {
                // The recorded swap interval is read and ignored; the replay runs as fast as it
                // can.
                p.i32();
                int32_t w = 0, h = 0;
                // A frame gets a checksum only when a finished back buffer exists, but every swap
                // adds a frame time, so the two lists can differ in length.
                if (const uint16_t* pixels = lib::finished_back_buffer(&w, &h)) {
                    Clock::time_point t0 = Clock::now();
                    // RGB565 is two bytes per pixel: 640 x 480 hashes 614400 bytes.
                    out->frame_checksums.push_back(fnv1a(pixels, size_t(w) * size_t(h) * 2));
                    out->last_frame.assign(pixels, pixels + size_t(w) * size_t(h));
                    out->last_width = w;
                    out->last_height = h;
                    excluded += Clock::now() - t0;
                }
                lib::buffer_swap(0);
                Clock::time_point t1 = Clock::now();
                // Pushed before the hook runs, so the hook receives the index of the frame just
                // finished.
                out->frame_seconds.push_back(
                    std::chrono::duration<double>(t1 - frame_begin - (excluded - excluded_at_frame_begin)).count());
                if (hook && hook->after_swap) {
                    hook->after_swap(hook->user, out->frame_seconds.size() - 1);
                    const Clock::time_point t2 = Clock::now();
                    // The hook's time is excluded and the next frame starts after it, so changes
                    // made in the hook are not charged to either frame.
                    excluded += t2 - t1;
                    t1 = t2;
                }
                frame_begin = t1;
                excluded_at_frame_begin = excluded;
                break;
            }
            case OP_DEPTH_BUFFER_MODE: lib::depth_buffer_mode(p.i32()); break;
            case OP_DEPTH_BUFFER_FUNCTION: lib::depth_buffer_function(p.i32()); break;
            case OP_DEPTH_MASK: lib::depth_mask(p.i32()); break;
            case OP_ALPHA_TEST_FUNCTION: lib::alpha_test_function(p.i32()); break;
            case OP_ALPHA_TEST_REFERENCE: lib::alpha_test_reference(uint8_t(p.u32())); break;
            case OP_CLIP_WINDOW: {
                int32_t a[4];
                for (int32_t& v : a) v = p.i32();
                lib::clip_window(a[0], a[1], a[2], a[3]);
                break;
            }
            case OP_CULL_MODE: lib::cull_mode(p.i32()); break;
            case OP_ORIGIN: lib::origin(p.i32()); break;
            case OP_COLOR_COMBINE:
            case OP_ALPHA_COMBINE: {
                int32_t a[5];
                for (int32_t& v : a) v = p.i32();
                if (op == OP_COLOR_COMBINE) lib::color_combine(a[0], a[1], a[2], a[3], a[4]);
                else lib::alpha_combine(a[0], a[1], a[2], a[3], a[4]);
                break;
            }
            case OP_ALPHA_BLEND_FUNCTION: {
                int32_t a[4];
                for (int32_t& v : a) v = p.i32();
                lib::alpha_blend_function(a[0], a[1], a[2], a[3]);
                break;
            }
            case OP_CONSTANT_COLOR: lib::constant_color(p.u32()); break;
            case OP_TEX_COMBINE: {
                int32_t a[7];
                for (int32_t& v : a) v = p.i32();
                lib::tex_combine(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
                break;
            }
            case OP_FOG_MODE: lib::fog_mode(p.i32()); break;
            case OP_FOG_COLOR: lib::fog_color(p.u32()); break;
            case OP_FOG_TABLE: {
                // A 64-byte table followed by a presence flag; the call is made only if both reads
                // succeeded, and a table that is not present is passed as null.
                const uint8_t* table = p.bytes(64);
                bool present = p.i32() != 0;
                if (p.ok) lib::fog_table(present ? table : nullptr);
                break;
            }
            case OP_TEX_FILTER_MODE:
            case OP_TEX_MIPMAP_MODE:
            case OP_TEX_CLAMP_MODE: {
                int32_t a[3];
                for (int32_t& v : a) v = p.i32();
                if (op == OP_TEX_FILTER_MODE) lib::tex_filter_mode(a[0], a[1], a[2]);
                else if (op == OP_TEX_MIPMAP_MODE) lib::tex_mipmap_mode(a[0], a[1], a[2]);
                else lib::tex_clamp_mode(a[0], a[1], a[2]);
                break;
            }
            case OP_TEX_LOD_BIAS: {
                int32_t unit = p.i32();
                // The unit is read in its own statement because the order of argument evaluation
                // is unspecified; the same holds for the other calls that read several fields.
                lib::tex_lod_bias(unit, p.f32());
                break;
            }
            case OP_HINTS: {
                uint32_t type = p.u32();
                lib::hints(type, p.u32());
                break;
            }
            case OP_COORDINATE_SPACE: lib::coordinate_space(p.i32()); break;
            case OP_VERTEX_LAYOUT: {
                int32_t a[3];
                for (int32_t& v : a) v = p.i32();
                lib::vertex_layout(a[0], a[1], a[2]);
                break;
            }
            case OP_GET_STATE:
                // Grown to the library's state size before get_state writes into it.
                scratch.resize(std::max<size_t>(scratch.size(), lib::state_size()));
                lib::get_state(scratch.data());
                break;
            case OP_SET_STATE:
                // An empty payload passes null, and a block of exactly the state size passes the
                // bytes; any other size fails.
                if (p.left() == 0) lib::set_state(nullptr);
                else if (p.left() == lib::state_size()) lib::set_state(p.bytes(p.left()));
                else return fail("state block of the wrong size");
                break;
            case OP_TEX_MIN_ADDRESS: lib::tex_min_address(p.i32()); break;
            case OP_TEX_MAX_ADDRESS: lib::tex_max_address(p.i32()); break;
            case OP_TEX_MEM_REQUIRED: {
                int32_t even_odd = p.i32();
                TexCodes codes;
                bool has = read_tex(p, &codes);
                lib::tex_mem_required(even_odd, has ? &codes : nullptr);
                break;
            }
            case OP_TEX_DOWNLOAD:
            case OP_TEX_SOURCE: {
                int32_t unit = p.i32();
                uint32_t address = p.u32();
                int32_t even_odd = p.i32();
                TexCodes codes;
                bool has = read_tex(p, &codes);
                // A source record ends after the texture codes; a download adds a texel flag and
                // then the texels.
                if (op == OP_TEX_SOURCE) {
                    if (p.ok) lib::tex_source(unit, address, even_odd, has ? &codes : nullptr);
                    break;
                }
                bool has_data = p.i32() != 0;
                if (has_data) {
                    TexShape shape;
                    // The texels must be exactly the host size of the shape the codes decode to
                    // under the library's current generation.
                    if (!decode_texture(&shape, lib::generation(), codes) ||
                        p.left() != texture_host_bytes(shape))
                        return fail("texels of the wrong size");
                    // The texels are passed straight from the recording, without a copy.
                    codes.data = p.bytes(p.left());
                }
                if (p.ok) lib::tex_download(unit, address, even_odd, has ? &codes : nullptr);
                break;
            }
            case OP_DRAW_TRIANGLE:
            case OP_DRAW_LINE: {
                int32_t count = op == OP_DRAW_TRIANGLE ? 3 : 2;
                int32_t span = p.i32();
                const uint8_t* v = vertices(count, span);
                if (!v) return fail("vertices that don't match the vertex layout");
                // The vertices are packed back to back, span bytes apart.
                if (op == OP_DRAW_TRIANGLE) lib::draw_triangle(v, v + span, v + 2 * span);
                else lib::draw_line(v, v + span);
                break;
            }
            case OP_DRAW_ARRAY:
            case OP_DRAW_ARRAY_CONTIGUOUS: {
                int32_t mode = p.i32();
                int32_t count = p.i32();
                // The recorded stride is skipped; the vertices were stored packed at span.
                if (op == OP_DRAW_ARRAY_CONTIGUOUS) p.i32();  // the caller's stride
                int32_t span = p.i32();
                const uint8_t* v = vertices(count, span);
                if (!v) return fail("vertices that don't match the vertex layout");
                if (op == OP_DRAW_ARRAY_CONTIGUOUS) {
                    lib::draw_vertex_array_contiguous(mode, count, v, span);
                } else {
                    // The pointer list is reused across records and points into the payload, one
                    // entry per vertex.
                    list.resize(size_t(count));
                    for (int32_t i = 0; i < count; ++i) list[size_t(i)] = v + size_t(i) * size_t(span);
                    lib::draw_vertex_array(mode, count, list.data());
                }
                break;
            }
            case OP_READ_REGION: {
                int32_t a[6];
                for (int32_t& v : a) v = p.i32();
                // The pixels land in scratch memory; only the call's effects matter.
                int64_t need = int64_t(a[5]) * int64_t(a[4] > 0 ? a[4] : 0);
                // The call is made only when the fourth and fifth values are positive, the sixth
                // is at least twice the fourth, and need is at most 64 MiB; otherwise the record
                // is skipped without failing. For example, 320, 240 and 640 need 153600 bytes.
                if (a[3] > 0 && a[4] > 0 && int64_t(a[5]) >= int64_t(a[3]) * 2 && need <= int64_t(64) << 20) {
                    scratch.resize(std::max<size_t>(scratch.size(), size_t(need)));
                    lib::read_region(a[0], a[1], a[2], a[3], a[4], a[5], scratch.data());
                }
                break;
            }
            default: return fail("unknown operation " + std::to_string(op));
        }
        // A single check after the dispatch catches any read that ran past the payload.
        if (!p.ok) return fail("record too short for its operation");
        // The record is left by its recorded length, so payload bytes a case did not read are
        // skipped.
        at += RECORD_HEADER_BYTES + length;
        out->records += 1;
    }
    // The total includes time outside frames, such as the records after the last swap, less
    // everything excluded.
    out->seconds = std::chrono::duration<double>(Clock::now() - begin - excluded).count();
    out->caller_cpu_seconds = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - caller0;
    out->process_cpu_seconds = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    return 1;
}

}  // namespace

int replay(ReplayResult* out, const uint8_t* data, size_t size, std::string* error, const SwapHook* hook) {
    const int ok = replay_records(out, data, size, error, hook);
    // A damaged or cut recording ends without its shutdown record; the
    // library is ended here all the same, so no queued drawing outlives the
    // buffers it draws into when the process exits.
    lib::shutdown();
    return ok;
}

// Returns 0 with one line in error on any failure to open, check or map the file, otherwise the
// result of replay.
int replay_file(ReplayResult* out, const char* path, std::string* error, const SwapHook* hook) {
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        *error = std::string("can't open '") + path + "'";
        return 0;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = std::string("'") + path + "' is not a file";
        return 0;
    }
    size_t size = size_t(info.st_size);
    // A zero-length file is rejected here, since mmap refuses a zero length.
    if (size == 0) {
        ::close(fd);
        *error = "empty file";
        return 0;
    }
    // Mapped rather than read: recordings of long runs are large, and the
    // replay should measure the library, not the disk.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        *error = std::string("can't map '") + path + "'";
        return 0;
    }
    // out keeps copies of everything it holds, so the mapping can go right after replay.
    int ok = replay(out, static_cast<const uint8_t*>(map), size, error, hook);
    ::munmap(map, size);
    return ok;
}

}  // namespace rast::rec
