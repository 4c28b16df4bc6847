// rast-replay [--threads N] [--quiet] [--image OUT.ppm] [--cpu] RECORDING
//
// Plays a file written with RIPLA_RAST_RECORD=path through the rasterizer,
// as fast as it can, and prints one line per frame (its number and the
// FNV-1a checksum of the colour buffer as drawn, before the swap) and a
// summary with frames per second. --image writes the last frame as a PPM;
// --cpu adds a line with the CPU time of the calling thread and of all.
// Exit code 0, 1 for an unreadable or damaged recording or an unwritable
// image, 2 for bad usage.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/raster_control.h"
#include "platform/rast/recording.h"
#include "tools/rast_replay/ppm_image.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: rast-replay [--threads N] [--quiet] [--image OUT.ppm] [--cpu] RECORDING"
                 " (N from 1 to %d)\n",
                 int(rast::RASTER_MAX_THREADS));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    const char* image = nullptr;
    int32_t threads = 0;
    bool quiet = false, cpu = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > rast::RASTER_MAX_THREADS) return usage();
            threads = int32_t(n);
        } else if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc) {
            image = argv[++i];
        } else if (std::strcmp(argv[i], "--cpu") == 0) {
            cpu = true;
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
    if (image && !write_ppm(image, result.last_frame, result.last_width, result.last_height)) {
        std::fprintf(stderr, "rast-replay: can't write '%s'\n", image);
        return 1;
    }
    size_t frames = result.frame_checksums.size();
    double rate = result.seconds > 0 ? double(frames) / result.seconds : 0.0;
    std::printf("%zu frames in %.3f s: %.1f frames/s (generation %d, %" PRId64 " calls)\n", frames,
                result.seconds, rate, result.generation, result.records);
    if (cpu)
        std::printf("cpu: calling thread %.3f s, all threads %.3f s\n", result.caller_cpu_seconds,
                    result.process_cpu_seconds);
    return 0;
}
