/*
 * Writes a recording of library calls to a file, collecting records in a memory buffer that is
 * written out in large chunks. start opens the file, writes a header holding the magic, the format
 * version and the generation, then turns recording on. Each Record appends an op word and a size
 * placeholder; its u32, f32 and bytes calls add the payload, and its destructor fills in the size
 * and flushes once the buffer reaches the threshold. stop flushes and closes the file, and runs at
 * exit as well. Any failed write, flush or close goes through fail, which ends recording.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rast/recording.h"

namespace rast::rec {

// True only from a successful header write until stop or the first failure.
bool g_active = false;

namespace {

// Records collect here and go to the file in large writes.
constexpr size_t FLUSH_THRESHOLD = 8u << 20;

std::FILE* g_file = nullptr;
std::string g_path;
std::vector<uint8_t> g_buffer;

// The first failed write, flush or close ends the recording with one line
// naming the file and the reason; the program goes on without it.
void fail(const char* what, int error) {
    std::fprintf(stderr, "rast: recording '%s' stopped: %s failed: %s\n", g_path.c_str(), what,
                 error ? std::strerror(error) : "unknown error");
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_active = false;
    g_buffer.clear();
}

bool write_all(const void* data, size_t size) {
    // Clearing errno first keeps a stale value from being reported; if fwrite leaves it at 0, the
    // message says "unknown error".
    errno = 0;
    if (std::fwrite(data, 1, size, g_file) == size) return true;
    fail("write", errno);
    return false;
}

void put_u32(uint32_t v) {
    // Little-endian whatever the host byte order.
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    g_buffer.insert(g_buffer.end(), b, b + 4);
}

void stop_at_exit() { stop(); }

}  // namespace

void start(const char* path, int32_t generation) {
    // A second start while recording is ignored; the first file keeps recording.
    if (g_active) return;
    g_file = std::fopen(path, "wb");
    if (!g_file) {
        std::fprintf(stderr, "rast: can't create the recording '%s'; not recording\n", path);
        return;
    }
    uint8_t header[HEADER_BYTES];
    std::memcpy(header, MAGIC, sizeof MAGIC);
    for (int i = 0; i < 4; ++i) {
        header[8 + i] = uint8_t(FORMAT_VERSION >> (8 * i));
        header[12 + i] = uint8_t(uint32_t(generation) >> (8 * i));
    }
    // The path is set before the header write so that a failing write names the file.
    g_path = path;
    if (!write_all(header, sizeof header)) return;
    g_buffer.clear();
    // The extra 1 MiB lets the record that crosses the threshold finish without a reallocation,
    // provided it is no larger than that.
    g_buffer.reserve(FLUSH_THRESHOLD + (1u << 20));
    g_active = true;
    // Registered once per process, so repeated start and stop cycles do not stack exit handlers.
    static bool registered = false;
    if (!registered) {
        std::atexit(stop_at_exit);
        registered = true;
    }
}

void flush() {
    if (!g_file) return;
    if (!g_buffer.empty() && !write_all(g_buffer.data(), g_buffer.size())) return;
    g_buffer.clear();
    errno = 0;
    if (std::fflush(g_file) != 0) fail("flush", errno);
}

void stop() {
    if (!g_file) return;
    flush();
    // A failing flush has already closed the file through fail, so it must not be closed again.
    if (!g_file) return;
    errno = 0;
    const int closed = std::fclose(g_file);
    g_file = nullptr;
    g_active = false;
    if (closed != 0) fail("close", errno);
}

Record::Record(Op op) : start_(g_buffer.size()) {
    put_u32(op);
    put_u32(0);
}

Record::~Record() {
    // Payload bytes only: a record carrying two u32 values gets size 8. The flush comes after this
    // patch, so a size placeholder never reaches the file.
    uint32_t size = uint32_t(g_buffer.size() - start_ - RECORD_HEADER_BYTES);
    uint8_t b[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    std::memcpy(g_buffer.data() + start_ + 4, b, 4);
    if (g_buffer.size() >= FLUSH_THRESHOLD) flush();
}

Record& Record::u32(uint32_t v) {
    put_u32(v);
    return *this;
}

Record& Record::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(bits);
    return *this;
}

Record& Record::bytes(const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    g_buffer.insert(g_buffer.end(), p, p + count);
    return *this;
}

}  // namespace rast::rec
