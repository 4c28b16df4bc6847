// gl-replay [--ordinary] [--image OUT.ppm] [--passes N] RECORDING
//
// --ordinary draws the frames as an ordinary OpenGL port of the viewer
// would (see gl_pipeline.cpp); without it the board is emulated exactly.
// Plays a rasterizer recording (RIPLA_RAST_RECORD) with OpenGL, off screen,
// into an RGB565 colour buffer and a 16-bit depth buffer of the recording's
// size. The recording is played N times (default 2) and only the last pass
// is timed, so shader compilation and texture uploads of the first frames
// are not counted; the timed pass ends with reading the colour buffer back.
// llvmpipe's threads come from LP_NUM_THREADS. Prints
// "F frames in S s: R frames/s (RENDERER)" and the timed pass's CPU time of
// all threads, "cpu: all threads C s". Exit code 1 on a damaged
// recording or no OpenGL, 2 on bad usage.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gl_replay/gl_pipeline.h"
#include "platform/rast/recording.h"
#include "tools/rast_replay/replay.h"
#include "tools/rast_replay/ppm_image.h"

namespace {

// CPU time of every thread of the process, llvmpipe's own included.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

int usage() {
    std::fprintf(stderr, "usage: gl-replay [--ordinary] [--image OUT.ppm] [--passes N] RECORDING\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    const char* image = nullptr;
    long passes = 2;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ordinary") == 0) {
            rast::gl::set_ordinary(true);
        } else if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc) {
            image = argv[++i];
        } else if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc) {
            char* end = nullptr;
            passes = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || passes < 1 || passes > 100) return usage();
        } else if (argv[i][0] == '-' || path) {
            return usage();
        } else {
            path = argv[i];
        }
    }
    if (!path) return usage();
    const std::string renderer = rast::gl::renderer();

    rast::rec::ReplayResult result;
    double seconds = 0;
    for (long pass = 0; pass < passes; ++pass) {
        result = rast::rec::ReplayResult{};
        std::string error;
        if (!rast::rec::replay_file(&result, path, &error)) {
            std::fprintf(stderr, "gl-replay: %s: %s\n", path, error.c_str());
            return 1;
        }
        seconds = result.seconds;
    }
    std::vector<uint16_t> pixels;
    int32_t width = 0, height = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = process_cpu_seconds();
    const int32_t drawn = rast::gl::read_back(&pixels, &width, &height);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = result.process_cpu_seconds + (process_cpu_seconds() - cpu0);
    if (image && (!drawn || !write_ppm(image, pixels, width, height))) {
        std::fprintf(stderr, "gl-replay: can't write '%s'\n", image);
        return 1;
    }
    const size_t frames = result.frame_checksums.size();
    std::printf("%zu frames in %.3f s: %.1f frames/s (%s)\n", frames, seconds, seconds > 0 ? double(frames) / seconds : 0.0,
                renderer.c_str());
    std::printf("cpu: all threads %.3f s\n", cpu);
    return 0;
}
