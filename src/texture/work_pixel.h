// A pixel while a texture is built: 8 bits each of blue, green, red, alpha.
#pragma once

#include <cstdint>

struct WorkPixel {
    uint8_t blue, green, red, alpha;
};
