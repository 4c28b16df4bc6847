#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rast/recording.h"

namespace rast::rec {

bool g_active = false;

namespace {

// Records collect here and go to the file in large writes.
constexpr size_t FLUSH_THRESHOLD = 8u << 20;

std::FILE* g_file = nullptr;
std::vector<uint8_t> g_buffer;

void put_u32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    g_buffer.insert(g_buffer.end(), b, b + 4);
}

void stop_at_exit() { stop(); }

}  // namespace

void start(const char* path, int32_t generation) {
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
    std::fwrite(header, 1, sizeof header, g_file);
    g_buffer.clear();
    g_buffer.reserve(FLUSH_THRESHOLD + (1u << 20));
    g_active = true;
    static bool registered = false;
    if (!registered) {
        std::atexit(stop_at_exit);
        registered = true;
    }
}

void flush() {
    if (!g_file) return;
    if (!g_buffer.empty()) std::fwrite(g_buffer.data(), 1, g_buffer.size(), g_file);
    g_buffer.clear();
    std::fflush(g_file);
}

void stop() {
    if (!g_file) return;
    flush();
    std::fclose(g_file);
    g_file = nullptr;
    g_active = false;
}

Record::Record(Op op) : start_(g_buffer.size()) {
    put_u32(op);
    put_u32(0);
}

Record::~Record() {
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
