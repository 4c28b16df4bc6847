#include "platform/os/frame_sums.h"

#include <cinttypes>
#include <cstdio>

namespace {
// Open from os_start to os_stop when the setting is given.
std::FILE* sums_file = nullptr;
uint32_t frame_number = 0;
}  // namespace

int frame_sums_start(const char* path) {
    frame_sums_stop();
    sums_file = std::fopen(path, "w");
    return sums_file != nullptr;
}

void frame_sums_add(const uint16_t* pixels, int32_t width, int32_t height, int32_t stride) {
    if (!sums_file) return;
    // FNV-1a over the pixels' bytes, row by row, low byte first.
    uint64_t hash = 0xcbf29ce484222325u;
    for (int32_t y = 0; pixels && y < height; ++y) {
        const uint16_t* row = pixels + (int64_t)y * stride;
        for (int32_t x = 0; x < width; ++x) {
            hash = (hash ^ (row[x] & 0xFFu)) * 0x100000001b3u;
            hash = (hash ^ (row[x] >> 8)) * 0x100000001b3u;
        }
    }
    std::fprintf(sums_file, "%" PRIu32 " %dx%d %016" PRIx64 "\n", frame_number++, (int)width,
                 (int)height, hash);
}

void frame_sums_stop() {
    if (sums_file) std::fclose(sums_file);
    sums_file = nullptr;
    frame_number = 0;
}
