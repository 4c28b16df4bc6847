/*
 * Tests screen capture on a headless display. Each test sets up capture over a rectangle, then
 * fills the frame by clearing or drawing. It writes the frame to a file in a temporary directory
 * for this process and reads the bytes back. The checks cover the header, the bottom-up blue,
 * green, red order of the rows, RGB565 colours widened to bytes, and failures that must leave no
 * file or part of one. TearDown releases capture and removes the directory, so no test inherits
 * capture or files from the one before.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/screen_capture.h"
#include "tests/console/headless_display.h"
#include "geom/screen_vertex.h"

namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty vector, since the stream yields no characters.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ScreenCaptureTest : public HeadlessDisplay {
protected:
    void SetUp() override {
        // The process id in the name keeps separate processes from sharing a directory, and
        // removing it first clears anything an earlier run left.
        directory = fs::temp_directory_path() / ("ripla-capture-" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        file = directory / "scrn0.tga";
    }
    void TearDown() override {
        release_screen_capture();
        fs::remove_all(directory);
    }
    fs::path directory;
    fs::path file;
};

// The pixel at (x, y) of a 640 x 480 capture file: 3 bytes blue, green, red.
std::vector<uint8_t> file_pixel(const std::vector<uint8_t>& bytes, int x, int y) {
    // Rows are stored bottom-up, so screen row y is file row 479 - y. For example, pixel (0, 0)
    // starts at CAPTURE_HEADER_SIZE + 479 × 640 × 3.
    const size_t at = CAPTURE_HEADER_SIZE + ((size_t)(479 - y) * 640 + (size_t)x) * 3;
    return {bytes[at], bytes[at + 1], bytes[at + 2]};
}

TEST_F(ScreenCaptureTest, WithoutBuffersNothingIsWritten) {
    EXPECT_EQ(write_screen_capture(file.c_str()), 0);
    ASSERT_EQ(setup_screen_capture(0, 0, 640, 480), 1);
    release_screen_capture();
    EXPECT_EQ(write_screen_capture(file.c_str()), 0);
    EXPECT_TRUE(fs::is_empty(directory));
}

struct ColourCase {
    uint32_t clear;              // 0xAABBGGRR
    std::vector<uint8_t> bgr;    // as written
};

TEST_F(ScreenCaptureTest, A640By480FrameIsAHeaderAndBottomUpBlueGreenRed) {
    ASSERT_EQ(setup_screen_capture(0, 0, 640, 480), 1);
    // Each expected byte is a 5- or 6-bit channel shifted back up with zero low bits: white's red
    // 31 becomes 31 << 3 = 0xF8 and its green 63 becomes 63 << 2 = 0xFC.
    const ColourCase cases[] = {
        {0x00ffffff, {0xF8, 0xFC, 0xF8}},  // white, 0xFFFF
        {0x000000ff, {0x00, 0x00, 0xF8}},  // red, 0xF800
        {0x0000ff00, {0x00, 0xFC, 0x00}},  // green, 0x07E0
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.clear);
        rastBufferClear(c.clear, 0, 0xffff);
        ASSERT_EQ(write_screen_capture(file.c_str()), 1);
        const std::vector<uint8_t> bytes = read_file(file);
        // 18 header bytes plus 640 × 480 pixels of 3 bytes each: 18 + 921600.
        ASSERT_EQ(bytes.size(), 921618u);
        const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + CAPTURE_HEADER_SIZE);
        // Bytes 12 to 15 hold width and height low byte first, 0x0280 = 640 and 0x01E0 = 480, and
        // byte 16 holds 24 bits per pixel.
        EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02,
                                                0xE0, 0x01, 24, 0}));
        // Checking opposite corners shows the whole frame was filled.
        EXPECT_EQ(file_pixel(bytes, 0, 0), c.bgr);
        EXPECT_EQ(file_pixel(bytes, 639, 479), c.bgr);
    }
}

// A small red triangle over the top-left pixel of a black frame.
void draw_top_left_mark() {
#if RIPLA_GEN == 3
    rastVertexLayout(RAST_PARAM_XY, offsetof(ScreenVertex, x), 1);
    rastVertexLayout(RAST_PARAM_Q, offsetof(ScreenVertex, oow), 1);
    rastVertexLayout(RAST_PARAM_RGB, offsetof(ScreenVertex, r), 1);
#endif
    rastColorCombine(1, 0, 0, 0, 0);  // the vertex colour
    rastAlphaBlendFunction(4, 0, 4, 0);
    rastDepthBufferMode(0);
    rastCullMode(0);
    ScreenVertex a{}, b{}, c{};
    // The vertices are (0, 0), (1.5, 0) and (0, 1.5), all red with oow 1. The test below expects
    // only pixel (0, 0) to be covered.
    for (ScreenVertex* v : {&a, &b, &c}) v->oow = 1.0f, v->r = 255.0f;
    b.x = 1.5f;
    c.y = 1.5f;
    rastBufferClear(0, 0, 0xffff);
    rastDrawTriangle(&a, &b, &c);
}

TEST_F(ScreenCaptureTest, TheTopLeftPixelIsTheFirstOfTheLastRow) {
    ASSERT_EQ(setup_screen_capture(0, 0, 640, 480), 1);
    draw_top_left_mark();
    ASSERT_EQ(write_screen_capture(file.c_str()), 1);
    const std::vector<uint8_t> bytes = read_file(file);
    ASSERT_EQ(bytes.size(), 921618u);
    // The last file row is screen row 0. Its first 6 bytes are pixel (0, 0), with 0xF8 in the red
    // byte, then pixel (1, 0) in black.
    const size_t last_row = CAPTURE_HEADER_SIZE + (size_t)479 * 640 * 3;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + (long)last_row, bytes.begin() + (long)last_row + 6),
              (std::vector<uint8_t>{0x00, 0x00, 0xF8, 0x00, 0x00, 0x00}));
    EXPECT_EQ(file_pixel(bytes, 0, 1), (std::vector<uint8_t>{0, 0, 0}));
    // The first row of the file is the bottom of the screen: all black.
    for (size_t i = CAPTURE_HEADER_SIZE; i < CAPTURE_HEADER_SIZE + 640 * 3; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

// A capture that can't be completed leaves the name as it was: no file, or
// the earlier file untouched, and nothing beside it.
TEST_F(ScreenCaptureTest, AFailedCaptureLeavesNoPartOfAFile) {
    ASSERT_EQ(setup_screen_capture(0, 0, 640, 480), 1);
    rastBufferClear(0x00ffffff, 0, 0xffff);

    // A missing directory makes the open fail, and nothing may appear in the test directory.
    EXPECT_EQ(write_screen_capture((directory / "missing" / "scrn0.tga").c_str()), 0);
    EXPECT_TRUE(fs::is_empty(directory));

    { std::ofstream(file, std::ios::binary) << "earlier"; }
    // The file may grow to 100000 bytes only: the pixels can't all be written.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. 100000 is well under the 921618 bytes a capture needs.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int written = write_screen_capture(file.c_str());
    // The limit and handler are restored straight after the write, so later file writes in the
    // process are not limited.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(written, 0);
    const std::vector<uint8_t> bytes = read_file(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier");
    // One entry means no temporary or partial file was left beside the earlier one.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);

    // A rectangle outside the display can't be read.
    ASSERT_EQ(setup_screen_capture(600, 0, 640, 480), 1);
    // Setup accepts the rectangle; the failure shows only when the display is read at write time.
    EXPECT_EQ(write_screen_capture((directory / "scrn1.tga").c_str()), 0);
    EXPECT_FALSE(fs::exists(directory / "scrn1.tga"));
}

}  // namespace
