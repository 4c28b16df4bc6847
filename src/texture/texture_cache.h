// The texture cache of one texture unit: the address-ordered list of the
// textures resident in that unit's memory.
#pragma once

#include <cstdint>

struct TextureImage;

struct TextureCache {
    int32_t unit;        // texture unit identifier, 0 or 1
    int32_t gap_count;   // gaps between neighbouring resident textures
    TextureImage* first; // lowest start address
    TextureImage* last;  // highest start address
};
