// Playing back a recording of library calls (format in
// platform/rast/recording.h): the replay tool's engine, shared with the
// OpenGL comparison and the recording tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rast::rec {

struct ReplayResult {
    int32_t generation = 0;
    int64_t records = 0;
    std::vector<uint64_t> frame_checksums;  // FNV-1a of the back buffer at each swap
    double seconds = 0.0;                   // time spent in the library, checksums excluded
    std::vector<double> frame_seconds;      // of it, each frame's up to its swap
    // CPU time over the replay: of the calling thread, and of the whole
    // process (the pipeline's workers too). On a shared machine they show
    // how the work splits between threads when the wall clock cannot.
    double caller_cpu_seconds = 0.0, process_cpu_seconds = 0.0;
    // The back buffer at the last swap (RGB565, rows top down), for comparing images.
    std::vector<uint16_t> last_frame;
    int32_t last_width = 0, last_height = 0;
};

// FNV-1a (64-bit) over bytes.
uint64_t fnv1a(const void* data, size_t count, uint64_t hash = 0xcbf29ce484222325ull);

// Called after every swap, outside the timed part (a benchmark may change
// settings between frames there).
struct SwapHook {
    void (*after_swap)(void* user, size_t frame);
    void* user;
};

// Plays a recording held in memory as fast as it can (swap intervals are
// taken as 0). On a malformed recording writes one line into error and
// returns 0; the calls before the bad record have been made.
int replay(ReplayResult* out, const uint8_t* data, size_t size, std::string* error,
           const SwapHook* hook = nullptr);
// The same for a file.
int replay_file(ReplayResult* out, const char* path, std::string* error, const SwapHook* hook = nullptr);

}  // namespace rast::rec
