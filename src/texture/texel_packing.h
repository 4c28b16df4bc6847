// Packing working pixels into the library's 16-bit texel formats.
#pragma once

#include <cstdint>

#include "texture/work_pixel.h"

// The format a request turns into: 12 and 13 stay, anything else is 10.
int32_t texel_format_code(int32_t requested);
// One texel in format 10 (RGB 5-6-5), 12 (ARGB 4-4-4-4) or 13 (alpha in the
// high byte, red as the intensity in the low byte).
uint16_t pack_texel(WorkPixel pixel, int32_t format);
