/*
 * Tests the capture run that capture_frame drives. While capture_countdown is above zero, each
 * call writes scrnN.tga into the working directory under capture_index, lowers the countdown and
 * raises the index, so a second run carries on the numbering. A failed write still uses up a frame
 * of the run but keeps its number. The fixture gives each test a fresh temporary working directory
 * and a 640 by 480 screen capture, and undoes both afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/frame_capture.h"
#include "capture/screen_capture.h"
#include "tests/console/headless_display.h"

namespace {

namespace fs = std::filesystem;

// Runs in a directory of its own, where the capture files land.
class FrameCapture : public HeadlessDisplay {
protected:
    void SetUp() override {
        home = fs::current_path();
        // The process id keeps separate test processes apart, and remove_all clears whatever an
        // earlier process with the same id left behind.
        directory = fs::temp_directory_path() / ("ripla-frame-capture-" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        fs::current_path(directory);
        view_settings.capture_count = 3;
        view_settings.capture_countdown = 0;
        view_settings.capture_index = 0;
        ASSERT_EQ(setup_screen_capture(0, 0, 640, 480), 1);
    }
    void TearDown() override {
        release_screen_capture();
        fs::current_path(home);
        fs::remove_all(directory);
    }
    fs::path home;
    fs::path directory;
};

TEST_F(FrameCapture, ARunWritesOneFilePerFrameAndTheNextRunGoesOnNumbering) {
    EXPECT_EQ(capture_frame(), 0);  // no run going
    EXPECT_TRUE(fs::is_empty(directory));

    for (int run = 0; run < 2; ++run) {
        view_settings.capture_countdown = view_settings.capture_count;  // Enter released
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(capture_frame(), 1);
            // Traced: the countdown goes 3, 2, 1, 0 over the three calls, and a fourth call at 0
            // returns 0 and writes nothing.
            EXPECT_EQ(view_settings.capture_countdown, 2 - frame);
        }
        EXPECT_EQ(capture_frame(), 0);
    }
    // Two runs of three frames use the numbers 0 to 5.
    EXPECT_EQ(view_settings.capture_index, 6);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(fs::exists("scrn" + std::to_string(i) + ".tga")) << i;
    EXPECT_FALSE(fs::exists("scrn6.tga"));
}

TEST_F(FrameCapture, AFailedCaptureUsesUpItsFrameButNotItsNumber) {
    view_settings.capture_countdown = 3;
    view_settings.capture_index = 4;
    release_screen_capture();  // every write fails now
    EXPECT_EQ(capture_frame(), 0);
    EXPECT_EQ(view_settings.capture_countdown, 2);
    EXPECT_EQ(view_settings.capture_index, 4);

    ASSERT_EQ(setup_screen_capture(0, 0, 640, 480), 1);
    EXPECT_EQ(capture_frame(), 1);
    EXPECT_EQ(view_settings.capture_index, 5);
    EXPECT_TRUE(fs::exists("scrn4.tga"));
    // Only scrn4.tga exists, so the failed call wrote no file.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
}

}  // namespace
