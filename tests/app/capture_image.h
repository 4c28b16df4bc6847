// A screen capture read back for checking: pixels top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // top row first
};

// A capture: 18-byte header, bottom row first, blue-green-red. An unreadable
// or short file gives an empty image.
Image read_capture(const std::string& path);

int count_pixels(const Image& image, bool (*test)(Rgb));
// -1 when the sizes differ.
int differing_pixels(const Image& a, const Image& b);
// Sum of r + g + b over the image.
long brightness(const Image& image);
// The gap fill's green and the control points' red.
bool pure_green(Rgb p);
bool pure_red(Rgb p);
