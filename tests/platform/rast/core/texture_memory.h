// Textures laid out in a byte vector the way texture memory holds them:
// level after level, each rounded up to 8 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rast/core/pipeline.h"

namespace rast_test {

struct TestTexture {
    std::vector<uint8_t> memory;
    rast::TextureView view{};
};

// texel(level, x, y) gives the raw texel: 16 bits, or 8 for format 2.
inline TestTexture make_texture(int32_t format, int32_t log2_w, int32_t log2_h, int32_t levels,
                                const std::function<uint32_t(int32_t, int32_t, int32_t)>& texel) {
    TestTexture t;
    t.view.format = format;
    t.view.log2_width = log2_w;
    t.view.log2_height = log2_h;
    t.view.level_count = levels;
    const int32_t bpt = format == 2 ? 1 : 2;
    uint32_t offset = 16;  // not at the start of memory
    for (int32_t k = 0; k < levels; ++k) {
        const int32_t w = 1 << std::max(0, log2_w - k), h = 1 << std::max(0, log2_h - k);
        t.view.level_offset[k] = offset;
        offset += (uint32_t(w * h * bpt) + 7) & ~7u;
    }
    t.memory.assign(offset, 0);
    for (int32_t k = 0; k < levels; ++k) {
        const int32_t w = 1 << std::max(0, log2_w - k), h = 1 << std::max(0, log2_h - k);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t v = texel(k, x, y);
                uint8_t* p = t.memory.data() + t.view.level_offset[k] + (size_t(y) * w + x) * bpt;
                p[0] = uint8_t(v);
                if (bpt == 2) p[1] = uint8_t(v >> 8);
            }
    }
    t.view.memory = t.memory.data();
    t.view.memory_size = uint32_t(t.memory.size());
    return t;
}

}  // namespace rast_test
