// RIPLA_FRAME_SUMS=path: one line per presented frame with its size and a
// checksum of its pixels, so runs on different machines, compilers or
// backends can be compared frame by frame.
#pragma once

#include <cstdint>

// 1 when the file could be made.
int frame_sums_start(const char* path);
void frame_sums_add(const uint16_t* pixels, int32_t width, int32_t height, int32_t stride);
void frame_sums_stop();
