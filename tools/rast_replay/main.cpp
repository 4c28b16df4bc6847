// rast-replay [--threads N] [--quiet] [--image OUT.ppm] [--cpu] RECORDING
// rast-replay --alternate N [--passes P] RECORDING
//
// Plays a file written with RIPLA_RAST_RECORD=path through the rasterizer,
// as fast as it can, and prints one line per frame (its number and the
// FNV-1a checksum of the colour buffer as drawn, before the swap) and a
// summary with frames per second. --image writes the last frame as a PPM;
// --cpu adds a line with the CPU time of the calling thread and of all.
//
// --alternate N plays the recording P times (default 4), switching between
// 1 and N threads at every frame, 1 first on even passes and N first on odd
// ones, and prints the frame rate of each and their ratio. The first frame
// of a pass (texture downloads) is left out. On a shared machine whose
// speed drifts over seconds, frames 30 ms apart see the same machine, where
// whole runs one after the other do not. --alternate 1 compares the machine
// with itself: its ratio shows how far the method can be trusted.
// Exit code 0, 1 for an unreadable or damaged recording or an unwritable
// image, 2 for bad usage.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/raster_control.h"
#include "platform/rast/recording.h"
#include "tools/rast_replay/replay.h"
#include "tools/rast_replay/ppm_image.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: rast-replay [--threads N] [--quiet] [--image OUT.ppm] [--cpu] RECORDING\n"
                 "       rast-replay --alternate N [--passes P] RECORDING\n"
                 "(N from 1 to %d, P from 1 to 1000)\n",
                 int(rast::RASTER_MAX_THREADS));
    return 2;
}

// Frame f of a pass is many threads' turn when (f + phase) is odd.
struct Alternation {
    int32_t many;
    int32_t phase;
};

int turn(const Alternation& a, size_t frame) { return int((frame + size_t(a.phase)) % 2); }
int32_t threads_for(const Alternation& a, size_t frame) { return turn(a, frame) ? a.many : 1; }

void switch_threads(void* user, size_t frame) {
    const Alternation& a = *static_cast<const Alternation*>(user);
    rast::raster_set_threads(threads_for(a, frame + 1));
}

int alternate(const char* path, int32_t many, int32_t passes) {
    double seconds[2] = {0, 0};  // one thread, many
    std::vector<double> each[2];
    for (int32_t pass = 0; pass < passes; ++pass) {
        Alternation a{many, pass % 2};
        rast::raster_set_threads(threads_for(a, 0));
        const rast::rec::SwapHook hook{&switch_threads, &a};
        rast::rec::ReplayResult result;
        std::string error;
        if (!rast::rec::replay_file(&result, path, &error, &hook)) {
            std::fprintf(stderr, "rast-replay: %s: %s\n", path, error.c_str());
            return 1;
        }
        for (size_t f = 1; f < result.frame_seconds.size(); ++f) {
            // By the frame's turn, not its count: --alternate 1 compares the
            // machine with itself, a check on the method.
            const int side = turn(a, f);
            seconds[side] += result.frame_seconds[f];
            each[side].push_back(result.frame_seconds[f]);
        }
    }
    if (each[0].empty() || each[1].empty() || seconds[0] <= 0 || seconds[1] <= 0) {
        std::fprintf(stderr, "rast-replay: %s: too few frames to alternate\n", path);
        return 1;
    }
    // Frames/s over all frames of a side, and from its median frame, which
    // a few frames slowed by the rest of the machine do not move.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    const double one = double(each[0].size()) / seconds[0], more = double(each[1].size()) / seconds[1];
    const double one_median = 1 / median(each[0]), more_median = 1 / median(each[1]);
    std::printf("alternating: 1 thread %.1f frames/s, %d thread%s %.1f frames/s, %d / 1 = %.3f; "
                "from median frames %.1f and %.1f, %.3f (%zu and %zu frames)\n",
                one, many, many == 1 ? "" : "s", more, many, more / one, one_median, more_median,
                more_median / one_median, each[0].size(), each[1].size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    const char* image = nullptr;
    int32_t threads = 0, alternate_with = 0, passes = 4;
    bool quiet = false, cpu = false;
    // A whole number from lo to hi, or 0.
    auto number = [](const char* text, long lo, long hi) -> int32_t {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        return end != text && *end == '\0' && n >= lo && n <= hi ? int32_t(n) : 0;
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = number(argv[++i], 1, rast::RASTER_MAX_THREADS);
            if (!threads) return usage();
        } else if (std::strcmp(argv[i], "--alternate") == 0 && i + 1 < argc) {
            alternate_with = number(argv[++i], 1, rast::RASTER_MAX_THREADS);
            if (!alternate_with) return usage();
        } else if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc) {
            passes = number(argv[++i], 1, 1000);
            if (!passes) return usage();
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
    if (alternate_with > 0) return alternate(path, alternate_with, passes);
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
