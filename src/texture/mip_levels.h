// The mip chain of a texture: level sizes, the levels built from the base
// level, and the level-of-detail and aspect codes the library reads them by.
#pragma once

#include <cstdint>

#include "texture/work_pixel.h"

// Sides of level k: each side of the base level halved k times, a side of 1
// staying 1.
uint32_t mip_level_side(uint32_t base_side, int32_t level);
// Pixels of the base level and extra_levels further levels together.
uint32_t mip_chain_pixels(uint32_t width, uint32_t height, int32_t extra_levels);

// Fills levels 1 to extra_levels, which follow the base level in chain.
// Texel (x, y) of level k is the 2^k x 2^k block of base pixels at
// (x * 2^k, y * 2^k), summed per channel and shifted right by 2k (a box
// filter that truncates). A block wider or taller than the image is cut to
// the image, and its sum shifted by the bits of the block actually read.
void build_mip_levels(WorkPixel* chain, uint32_t width, uint32_t height, int32_t extra_levels);

struct MipCodes {
    int32_t small_lod;
    int32_t large_lod;
    int32_t aspect;
};
// The codes of this build's library generation for a base level of
// 2^log2_width x 2^log2_height with extra_levels further levels.
MipCodes mip_codes(int32_t log2_width, int32_t log2_height, int32_t extra_levels);
