// The shipped scene from the start camera, rendered headless at 1024 x 768:
// the surfaces fill at least 35% of the frame, and the camera sees each one
// from its lit side (each surface drawn alone has a mean brightness of at
// least half that of the best-lit one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/capture_image.h"
#include "app/run_program.h"
#include "app/scratch_run.h"
#include "surface/surface.h"

namespace {

bool drawn(Rgb p) { return p.r + p.g + p.b > 0; }  // the background is black

struct Measure {
    double coverage;    // drawn pixels over all pixels
    double brightness;  // mean of (r + g + b) / 3 over the drawn pixels
};

// The first frame as started, without console text.
Measure render_start_frame() {
    std::remove("scrn0.tga");
    const ProgramRun run = run_program(RIPLA_PROGRAM, {"-res", "1024x768", "-screencapture", "1"},
                                       {"RIPLA_FRAME_MS=20"}, "key Enter\nframes 2\n");
    EXPECT_EQ(run.exit_status, 0) << run.error;
    const Image image = read_capture("scrn0.tga");
    EXPECT_EQ(image.width, 1024);
    double sum = 0.0;
    int count = 0;
    for (Rgb p : image.pixels) {
        if (!drawn(p)) continue;
        sum += (p.r + p.g + p.b) / 3.0;
        ++count;
    }
    const double all = std::max<size_t>(1, image.pixels.size());
    return {count / all, count ? sum / count : 0.0};
}

using StartView = ScratchRun;

TEST_F(StartView, SurfacesFillTheFrameAndAreLitWhereTheCameraSeesThem) {
    const Measure whole = render_start_frame();
    std::printf("coverage %.1f%%\n", whole.coverage * 100.0);
    EXPECT_GE(whole.coverage, 0.35);

    // Each surface alone: the others moved behind the eye, where they are culled.
    ASSERT_EQ(load_surface_file("data/ripla.txt"), 1);
    std::vector<std::vector<ControlPoint>> shipped;
    for (int32_t s = 0; s < surface_count; ++s)
        shipped.emplace_back(surfaces[s].control_points,
                             surfaces[s].control_points + surfaces[s].columns * surfaces[s].rows);
    std::vector<double> brightness;
    for (int32_t alone = 0; alone < surface_count; ++alone) {
        for (int32_t s = 0; s < surface_count; ++s)
            for (size_t k = 0; k < shipped[s].size(); ++k) {
                surfaces[s].control_points[k] = shipped[s][k];
                if (s != alone) surfaces[s].control_points[k].y = -5.0f;
            }
        int error = 0;
        ASSERT_EQ(save_surface_file("data/ripla.txt", &error), 1) << std::strerror(error);
        const Measure one = render_start_frame();
        std::printf("surface %d: %.1f%% of the frame, mean brightness %.1f\n", alone,
                    one.coverage * 100.0, one.brightness);
        EXPECT_GT(one.coverage, 0.01) << "surface " << alone << " is hardly in view";
        brightness.push_back(one.brightness);
    }
    release_surfaces();
    const double best = *std::max_element(brightness.begin(), brightness.end());
    for (size_t s = 0; s < brightness.size(); ++s)
        EXPECT_GE(brightness[s], 0.5 * best) << "surface " << s << " is seen from its dark side";
}

}  // namespace
