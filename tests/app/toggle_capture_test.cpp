// Whole-program runs, headless: each toggle key changes the captured image
// the way it should, and toggling it back restores the image exactly. The
// waves are paused and the clock is virtual, so equal settings give equal frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/capture_image.h"
#include "app/run_program.h"
#include "app/scratch_run.h"

namespace {

bool lit(Rgb p) { return p.r + p.g + p.b > 24; }

// One capture per feature, each taken with only that feature changed.
const char* TOUR =
    "frames 3\nkey P\nframes 1\n"
    "key Enter\nframes 2\n"                    // scrn0: as started
    "key W\nkey Enter\nframes 2\nkey W\n"      // scrn1: wireframe
    "key E\nkey Enter\nframes 2\nkey E\n"      // scrn2: environment map
    "key Y\nkey Enter\nframes 2\nkey Y\n"      // scrn3: specular
    "key G\nkey Enter\nframes 2\nkey G\nkey G\n"  // scrn4: gaps filled green
    "key D\nkey Enter\nframes 2\nkey D\n"      // scrn5: control points
    "key T\nkey Enter\nframes 2\nkey T\n"      // scrn6: Bezier reading
    "key Enter\nframes 2\n"                    // scrn7: all back as started
    "key Escape\n";

using ToggleCaptures = ScratchRun;

TEST_F(ToggleCaptures, EachToggleChangesTheImageAndTogglingBackRestoresIt) {
    const ProgramRun run = run_program(RIPLA_PROGRAM, {"-res", "640x480", "-screencapture", "1"},
                                       {"RIPLA_FRAME_MS=20"}, TOUR);
    ASSERT_EQ(run.exit_status, 0) << run.error;
    std::vector<Image> shots;
    for (int i = 0; i < 8; ++i) {
        shots.push_back(read_capture("scrn" + std::to_string(i) + ".tga"));
        ASSERT_EQ(shots.back().width, 640) << "scrn" << i;
    }
    const Image& start = shots[0];
    const int start_lit = count_pixels(start, lit);
    ASSERT_GT(start_lit, 640 * 480 / 10) << "the scene is hardly visible";

    EXPECT_EQ(differing_pixels(shots[7], start), 0) << "toggling back does not restore the image";
    // The cracks are thin at this size: a few green pixels are all the fill shows.
    for (int i : {1, 2, 3, 5, 6}) EXPECT_GT(differing_pixels(shots[i], start), 500) << "scrn" << i;

    EXPECT_LT(count_pixels(shots[1], lit), start_lit) << "wireframe leaves the cells filled";
    EXPECT_GT(brightness(shots[3]), brightness(start)) << "specular adds no highlight";
    EXPECT_EQ(count_pixels(start, pure_green), 0);
    EXPECT_GT(count_pixels(shots[4], pure_green), 0) << "no gap is filled in green";
    EXPECT_EQ(count_pixels(start, pure_red), 0);
    EXPECT_GT(count_pixels(shots[5], pure_red), 100) << "no control point crosses";
}

}  // namespace
