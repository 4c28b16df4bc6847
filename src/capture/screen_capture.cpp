#include "capture/screen_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/rast/rast.h"

ScreenCapture screen_capture;

// The back buffer: the frame just drawn, not yet shown.
constexpr int32_t BACK_BUFFER = 1;
// Suffix of the file a capture is written to before it takes its name.
static const char PARTIAL_SUFFIX[] = ".part";

int setup_screen_capture(int32_t x, int32_t y, uint16_t width, uint16_t height) {
    ScreenCapture& sc = screen_capture;
    sc.x = x;
    sc.y = y;
    sc.width = width;
    sc.height = height;
    const size_t pixels = (size_t)width * (size_t)height;
    delete[] sc.rgb_buffer;
    sc.rgb_buffer = new (std::nothrow) uint8_t[pixels * 3];
    if (!sc.rgb_buffer) return 0;
    delete[] sc.read_buffer;
    sc.read_buffer = new (std::nothrow) uint16_t[pixels];
    return sc.read_buffer != nullptr;
}

void release_screen_capture() {
    delete[] screen_capture.rgb_buffer;
    delete[] screen_capture.read_buffer;
    screen_capture.rgb_buffer = nullptr;
    screen_capture.read_buffer = nullptr;
}

static void put_u16(uint8_t* out, uint16_t value) {
    out[0] = (uint8_t)(value & 0xFF);
    out[1] = (uint8_t)(value >> 8);
}

// Uncompressed true-colour, 24 bits, bottom row first, no ID and no colour map.
static void build_header(uint8_t header[CAPTURE_HEADER_SIZE], uint16_t width, uint16_t height) {
    std::memset(header, 0, CAPTURE_HEADER_SIZE);
    header[2] = 2;
    put_u16(header + 12, width);
    put_u16(header + 14, height);
    header[16] = 24;
}

// The library delivers the top row first; the file wants the bottom row first.
static void flip_rows(uint16_t* pixels, uint16_t width, uint16_t height) {
    for (uint32_t r = 0; r < height / 2u; ++r) {
        uint16_t* upper = pixels + (size_t)r * width;
        uint16_t* lower = pixels + (size_t)(height - 1u - r) * width;
        std::swap_ranges(upper, upper + width, lower);
    }
}

// RGB565 to blue, green, red bytes, each field shifted up with zero low bits.
static void convert_pixels(uint8_t* rgb, const uint16_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t p = pixels[i];
        rgb[3 * i + 0] = (uint8_t)((p & 0x1F) << 3);
        rgb[3 * i + 1] = (uint8_t)(((p >> 5) & 0x3F) << 2);
        rgb[3 * i + 2] = (uint8_t)(((p >> 11) & 0x1F) << 3);
    }
}

// Writes the header and the pixels to path; 1 when every byte reached the file.
static int write_file(const char* path, const uint8_t* header, const uint8_t* rgb, size_t bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return 0;
    int ok = std::fwrite(header, 1, CAPTURE_HEADER_SIZE, file) == (size_t)CAPTURE_HEADER_SIZE;
    if (ok) ok = std::fwrite(rgb, 1, bytes, file) == bytes;
    // Closing flushes; a failure there means bytes were lost too.
    if (std::fclose(file) != 0) ok = 0;
    return ok;
}

int write_screen_capture(const char* file_name) {
    ScreenCapture& sc = screen_capture;
    if (!sc.read_buffer || !sc.rgb_buffer || !file_name) return 0;
    if (!rastReadRegion(BACK_BUFFER, sc.x, sc.y, sc.width, sc.height,
                        (int32_t)sc.width * (int32_t)sizeof(uint16_t), sc.read_buffer))
        return 0;

    uint8_t header[CAPTURE_HEADER_SIZE];
    build_header(header, sc.width, sc.height);
    flip_rows(sc.read_buffer, sc.width, sc.height);
    const size_t pixels = (size_t)sc.width * (size_t)sc.height;
    convert_pixels(sc.rgb_buffer, sc.read_buffer, pixels);

    // Written under a temporary name and renamed when complete, so that a
    // failed capture never leaves a cut-off file under the capture's name.
    const std::string partial = std::string(file_name) + PARTIAL_SUFFIX;
    if (!write_file(partial.c_str(), header, sc.rgb_buffer, pixels * 3) ||
        std::rename(partial.c_str(), file_name) != 0) {
        std::remove(partial.c_str());
        return 0;
    }
    return 1;
}
