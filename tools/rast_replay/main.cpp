// rast-replay [--threads N] [--quiet] RECORDING
//
// Plays a file written with RIPLA_RAST_RECORD=path through the rasterizer,
// as fast as it can, and prints one line per frame (its number and the
// FNV-1a checksum of the colour buffer as drawn, before the swap) and a
// summary with frames per second. Exit code 0, 1 for an unreadable or
// damaged recording, 2 for bad usage.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/raster_control.h"
#include "platform/rast/recording.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: rast-replay [--threads N] [--quiet] RECORDING (N from 1 to %d)\n",
                 int(rast::RASTER_MAX_THREADS));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    int32_t threads = 0;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > rast::RASTER_MAX_THREADS) return usage();
            threads = int32_t(n);
        } else if (std::strcmp(argv[i], "--quiet") == 0) {
            quiet = true;
        } else if (argv[i][0] == '-' || path) {
            return usage();
        } else {
            path = argv[i];
        }
    }
    if (!path) return usage();
    if (threads > 0) rast::raster_set_threads(threads);

    rast::rec::ReplayResult result;
    std::string error;
    int ok = rast::rec::replay_file(&result, path, &error);
    if (!quiet) {
        for (size_t i = 0; i < result.frame_checksums.size(); ++i)
            std::printf("frame %zu %016" PRIx64 "\n", i, result.frame_checksums[i]);
    }
    if (!ok) {
        std::fprintf(stderr, "rast-replay: %s: %s\n", path, error.c_str());
        return 1;
    }
    size_t frames = result.frame_checksums.size();
    double rate = result.seconds > 0 ? double(frames) / result.seconds : 0.0;
    std::printf("%zu frames in %.3f s: %.1f frames/s (generation %d, %" PRId64 " calls)\n", frames,
                result.seconds, rate, result.generation, result.records);
    return 0;
}
