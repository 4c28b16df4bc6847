// Whole-program runs of the input commands, headless. Each runs in a scratch
// working directory holding copies of data/, so that a save never touches the
// repository's surface file and captures land in the scratch folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run_program.h"
#include "app/scratch_run.h"
#include "surface/surface.h"
#include "surface/test_files.h"

namespace {

// Runs the built program with a command script and optional arguments and environment entries,
// returning its exit status and standard error.
class ProgramInput : public ScratchRun {
protected:
    static ProgramRun run(const std::string& script, const std::vector<std::string>& args = {},
                          const std::vector<std::string>& env = {}) {
        return run_program(RIPLA_PROGRAM, args, env, script);
    }
};

// Every key command, both mouse buttons, a Shift drag and a pick are driven in one run. The run
// must exit with 0 and print nothing to standard error.
TEST_F(ProgramInput, EveryCommandRunsToACleanEnd) {
    const char* script =
        "frames 2\n"
        "key B\nkey F\nkey C\nkey D\nkey E\nkey G\nkey H\nkey I\nkey N\nkey P\nkey T\n"
        "key V\nkey W\nkey X\nkey Y\nkey Z\nkey F1\nkey Plus\nkey Minus\nkey Home\nkey End\n"
        "frames 2\n"
        "keydown Shift\nkey B\nkey F\nkey Z\nkeydown Up\nframes 2\nkeyup Up\nkeyup Shift\n"
        "keydown Left\nframes 2\nkeyup Left\nkey 0x6B\nkey 0x6D\nkey Q\n"
        "press left 330 250\nrelease left 300 250\nframes 2\n"
        "keydown Shift\npress left 400 300\nframes 1\nrelease left 500 300\nkeyup Shift\n"
        "press right 100 100\nrelease right 120 100\n"
        "key D\npress left 512 384\nrelease left 512 384\nframes 2\n"
        "key M\nframes 2\nkey M\nframes 2\n"
        "key S\nframes 2\nkey L\nframes 2\nkey Enter\nframes 2\n"
        "key Escape\n";
    const ProgramRun run_result = run(script);
    EXPECT_EQ(run_result.exit_status, 0);
    EXPECT_EQ(run_result.error, "");
}

TEST_F(ProgramInput, EscapeEndsTheProgramWithZero) {
    // Were the program still running, the M after it would fail on this board.
    const ProgramRun run_result =
        run("frames 2\nkey Escape\nframes 5\nkey M\nframes 5\n", {}, {"RIPLA_BOARD=refuse=7"});
    EXPECT_EQ(run_result.exit_status, 0);
    EXPECT_EQ(run_result.error, "");
}

// The coordinates are written with std::to_string, so they carry six decimals, and some, such as
// -1.005 and 5.12345, lie below two-decimal precision.
TEST_F(ProgramInput, SThenLKeepsTheMeshesRoundedToTwoDecimals) {
    std::string meshes = "B-Spline Surface\n\n2\n\n4 4\n\n";
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            meshes += std::to_string(column * 1.2345 - 2) + " " + std::to_string(row * 0.987 - 2) +
                      " " + std::to_string((row * column) % 3 * 0.3333) + "\n";
        meshes += "\n";
    }
    meshes += "2 3\n\n-1.005 0 4.999\n1 0 5.001\n\n-1 1 5.12345\n1 1 5\n\n-1 2 5\n1 2 5.5\n";
    write_text("data/ripla.txt", meshes);

    // What the meshes become when written and read back.
    ASSERT_EQ(load_surface_file("data/ripla.txt"), 1);
    int error = 0;
    // The error out-parameter carries an errno value, which strerror turns into the failure
    // message.
    ASSERT_EQ(save_surface_file("expected.txt", &error), 1) << std::strerror(error);
    // The in-process set is freed before the program runs, and the program reads the file itself.
    release_surfaces();
    const std::string expected = read_text("expected.txt");
    // Saving must have changed the text; otherwise the final comparison could pass without any
    // rounding happening.
    ASSERT_NE(expected, meshes);

    // Waves paused before the first frame; the last save shows what L read.
    const ProgramRun run_result = run(
        "key P\nframes 2\nkey S\nframes 2\nkey L\nframes 2\nkey S\nframes 2\nkey Escape\n");
    EXPECT_EQ(run_result.exit_status, 0);
    EXPECT_EQ(run_result.error, "");
    EXPECT_EQ(read_text("data/ripla.txt"), expected);
}

// Width and height from a capture file's header, and its size.
struct CaptureSize {
    int width, height;
    size_t bytes;
};

// Returns the image's width and height and the file's byte count. A file shorter than the 18-byte
// header, which includes the "<missing>" that read_text returns for an absent file, gives 0 by 0.
CaptureSize capture_size(const std::string& path) {
    const std::string file = read_text(path);
    if (file.size() < 18) return {0, 0, file.size()};
    auto byte = [&](size_t i) { return (int)(unsigned char)file[i]; };
    // Width and height are little-endian 16-bit fields at offsets 12 and 14 of the TGA header.
    return {byte(12) | byte(13) << 8, byte(14) | byte(15) << 8, file.size()};
}

// Each Enter writes one capture. The test expects the first at 1024 x 768, the second at 640 x 480
// after M, and the third back at 1024 x 768, so the capture buffers must follow each resize.
TEST_F(ProgramInput, MTwiceReturnsToTheStartUpSizeWithTheCaptureBuffersRenewed) {
    const ProgramRun run_result = run(
        "frames 2\nkey Enter\nframes 2\n"
        "key M\nframes 1\nkey Enter\nframes 2\n"
        "key M\nframes 1\nkey Enter\nframes 2\nkey Escape\n",
        {"-screencapture", "1"});
    EXPECT_EQ(run_result.exit_status, 0);
    EXPECT_EQ(run_result.error, "");
    const CaptureSize expected[] = {{1024, 768, 0}, {640, 480, 0}, {1024, 768, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CaptureSize size = capture_size("scrn" + std::to_string(i) + ".tga");
        EXPECT_EQ(size.width, expected[i].width);
        EXPECT_EQ(size.height, expected[i].height);
        // The file is the 18-byte header plus 3 bytes a pixel: 640 x 480 gives 921,618 bytes.
        EXPECT_EQ(size.bytes, 18u + 3u * expected[i].width * expected[i].height);
    }
    // There were only three Enter presses, so no fourth capture may exist.
    EXPECT_EQ(read_text("scrn3.tga"), "<missing>");
}

// The board refuses to reopen the display, so M must end the program with the error message rather
// than run on without a window.
TEST_F(ProgramInput, ADisplayThatDoesNotReopenEndsTheProgram) {
    const ProgramRun run_result =
        run("frames 2\nkey M\nframes 2\nkey Escape\n", {"-res", "800x600"}, {"RIPLA_BOARD=refuse=7"});
    EXPECT_EQ(run_result.exit_status, 0xEF);  // the low 8 bits of 0xDEADBEEF
    EXPECT_EQ(run_result.error, "Ripla [error]: couldn't open rasterizer window\n");
}

}  // namespace
