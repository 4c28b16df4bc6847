// Screen capture: reads a rectangle of the back buffer and writes it as a
// 24-bit uncompressed TGA file. Written by start-up, the resolution toggle,
// the frame loop and shut-down only.
#pragma once

#include <cstdint>

struct ScreenCapture {
    int32_t x;               // top-left of the rectangle, screen pixels
    int32_t y;
    uint16_t width;          // pixels
    uint16_t height;
    uint16_t* read_buffer;   // width x height RGB565 pixels as read, or none
    uint8_t* rgb_buffer;     // width x height x 3 bytes in file order, or none
};

extern ScreenCapture screen_capture;

// Size of the TGA header that precedes the pixels.
constexpr int32_t CAPTURE_HEADER_SIZE = 18;

// Stores the rectangle and (re)allocates both buffers; 1 when both exist.
int setup_screen_capture(int32_t x, int32_t y, uint16_t width, uint16_t height);
// Frees both buffers.
void release_screen_capture();
// Writes the back buffer's rectangle to file_name. 1 when the whole file was
// written; 0 otherwise, and then no file of that name was created or changed.
int write_screen_capture(const char* file_name);
