/*
 * Sizes, builds and codes a mip chain stored as one array: the base level first, then each further
 * level straight after the one before. mip_chain_pixels gives the array length that
 * build_mip_levels needs, and every level is averaged from the base pixels, not from the level
 * above it.
 */
#include "texture/mip_levels.h"

#include <algorithm>

uint32_t mip_level_side(uint32_t base_side, int32_t level) {
    // Sides are at most 256, so beyond 8 halvings every side is 1.
    if (level >= 9) return 1;
    return std::max(base_side >> level, 1u);
}

uint32_t mip_chain_pixels(uint32_t width, uint32_t height, int32_t extra_levels) {
    uint32_t total = 0;
    for (int32_t k = 0; k <= extra_levels; ++k)
        total += mip_level_side(width, k) * mip_level_side(height, k);
    return total;
}

// Smallest bits with 2^bits at least value, so the exact base-two logarithm for a power of two; 1
// gives 0.
static int32_t log2_of_power(uint32_t value) {
    int32_t bits = 0;
    while ((1u << bits) < value) ++bits;
    return bits;
}

void build_mip_levels(WorkPixel* chain, uint32_t width, uint32_t height, int32_t extra_levels) {
    const WorkPixel* base = chain;
    WorkPixel* level = chain + width * height;
    for (int32_t k = 1; k <= extra_levels; ++k) {
        const uint32_t step = k >= 9 ? 256u : 1u << k;  // block side before cutting
        const uint32_t block_w = std::min(step, width);
        const uint32_t block_h = std::min(step, height);
        // Divides by the number of pixels in the block: a 4 x 16 image at level 3 reads 4 x 8
        // blocks, so the shift is 2 + 3 = 5, a sum over 32 pixels.
        const int32_t shift = log2_of_power(block_w) + log2_of_power(block_h);
        const uint32_t level_w = mip_level_side(width, k);
        const uint32_t level_h = mip_level_side(height, k);
        for (uint32_t y = 0; y < level_h; ++y) {
            for (uint32_t x = 0; x < level_w; ++x) {
                uint32_t sum[4] = {0, 0, 0, 0};
                for (uint32_t by = 0; by < block_h; ++by) {
                    const WorkPixel* row = base + (y * block_h + by) * width + x * block_w;
                    for (uint32_t bx = 0; bx < block_w; ++bx) {
                        sum[0] += row[bx].blue;
                        sum[1] += row[bx].green;
                        sum[2] += row[bx].red;
                        sum[3] += row[bx].alpha;
                    }
                }
                level[y * level_w + x] = WorkPixel{uint8_t(sum[0] >> shift), uint8_t(sum[1] >> shift),
                                                   uint8_t(sum[2] >> shift), uint8_t(sum[3] >> shift)};
            }
        }
        level += level_w * level_h;
    }
}

MipCodes mip_codes(int32_t log2_width, int32_t log2_height, int32_t extra_levels) {
    const int32_t larger = std::max(log2_width, log2_height);
#if RIPLA_GEN == 2
    const int32_t large = 8 - larger;
    // Example: 256 x 64 with 4 extra levels gives 4, 0, 1 here and 4, 8, 2 below.
    return MipCodes{large + extra_levels, large, 3 + log2_height - log2_width};
#else
    return MipCodes{larger - extra_levels, larger, log2_width - log2_height};
#endif
}
