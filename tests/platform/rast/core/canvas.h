// A colour and depth buffer with guard words around both, and a pipeline
// state that draws plain Gouraud colour, for driving the pixel pipeline
// directly.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rast/core/pipeline.h"

namespace rast_test {

// Any guard word that no longer holds this value shows a write outside the pixel area.
inline constexpr uint16_t GUARD_WORD = 0xBEEF;
inline constexpr int32_t GUARD_WORDS = 4096;

// Each buffer holds GUARD_WORDS guard words, then width x height pixels row by row, then
// GUARD_WORDS more; an 8 x 8 canvas takes 64 + 8192 = 8256 words.
struct Canvas {
    int32_t width, height;
    std::vector<uint16_t> color, depth;  // with guard words before and after

    Canvas(int32_t w, int32_t h, uint16_t clear_color = 0, uint16_t clear_depth = 0xffff)
        : width(w), height(h),
          color(size_t(w) * h + 2 * GUARD_WORDS, GUARD_WORD),
          depth(size_t(w) * h + 2 * GUARD_WORDS, GUARD_WORD) {
        // Only the pixel area is cleared; the guards keep GUARD_WORD.
        clear(clear_color, clear_depth);
    }
    void clear(uint16_t c, uint16_t d) {
        for (int32_t i = 0; i < width * height; ++i) {
            color[GUARD_WORDS + i] = c;
            depth[GUARD_WORDS + i] = d;
        }
    }
    // The pointers start past the leading guard, so the pipeline sees only the pixel area.
    rast::Target target() {
        return {color.data() + GUARD_WORDS, depth.data() + GUARD_WORDS, width, height};
    }
    // No bounds check: x must be in [0, width) and y in [0, height).
    uint16_t at(int32_t x, int32_t y) const { return color[GUARD_WORDS + size_t(y) * width + x]; }
    uint16_t depth_at(int32_t x, int32_t y) const { return depth[GUARD_WORDS + size_t(y) * width + x]; }
    // Checks both ends of both buffers, one word from each end per step.
    bool guards_intact() const {
        for (int32_t i = 0; i < GUARD_WORDS; ++i) {
            if (color[i] != GUARD_WORD || depth[i] != GUARD_WORD) return false;
            if (color[color.size() - 1 - i] != GUARD_WORD || depth[depth.size() - 1 - i] != GUARD_WORD)
                return false;
        }
        return true;
    }
    int32_t count(uint16_t value) const {
        int32_t n = 0;
        for (int32_t i = 0; i < width * height; ++i) n += color[GUARD_WORDS + i] == value;
        return n;
    }
};

// Keeps the top 5, 6 and 5 bits of 8-bit channels; 200 for blue becomes 25.
inline uint16_t rgb565(int32_t r, int32_t g, int32_t b) {
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
// The channel widens back to 8 bits by copying its top bits into the bottom: red 31 gives 248 | 7
// = 255 and blue 25 gives 206, so values come back near the input but not always exact.
inline int32_t red_of(uint16_t c) { int32_t r = c >> 11; return r << 3 | r >> 2; }
inline int32_t green_of(uint16_t c) { int32_t g = (c >> 5) & 63; return g << 2 | g >> 4; }
inline int32_t blue_of(uint16_t c) { int32_t b = c & 31; return b << 3 | b >> 2; }

// Every change must bump the serial; touch() does it.
inline void touch(rast::PipelineState& s) {
    // One counter shared by every state, starting after 1000, so each call gives a serial no
    // earlier call gave.
    static uint64_t serial = 1000;
    s.serial = ++serial;
}

// Clip is the whole target and constant colour is all ones. Alpha function 7 passes every
// fragment, as the AlphaTest table shows, and blend factors 4 and 0 replace the destination.
inline rast::PipelineState gouraud_state(int32_t width, int32_t height) {
    rast::PipelineState s{};
    s.depth_mode = 0;
    s.depth_function = 3;
    s.depth_mask = 1;
    s.alpha_test_function = 7;
    s.alpha_reference = 0;
    s.clip_x0 = 0;
    s.clip_y0 = 0;
    s.clip_x1 = width;
    s.clip_y1 = height;
    s.cull_mode = 0;
    s.color_combine = {1, 0, 0, 0, 0};  // local: vertex colour
    s.alpha_combine = {1, 0, 0, 0, 0};
    s.blend_rgb_src = 4;
    s.blend_rgb_dst = 0;
    s.blend_alpha_src = 4;
    s.blend_alpha_dst = 0;
    s.constant_color = 0xffffffff;
    s.fog_mode = 0;
    s.texture_units = 2;
    for (rast::TexUnitState& u : s.units) {
        u.rgb_function = 1;
        u.alpha_function = 1;
    }
    touch(s);
    return s;
}

// s and t are multiplied by 1/w before storing and written for both texture units. The defaults
// give an opaque white vertex with 1/w of 1.
inline rast::RVertex vtx(float x, float y, float r = 255, float g = 255, float b = 255, float a = 255,
                         float oow = 1, float s = 0, float t = 0) {
    return {x, y, oow, r, g, b, a, s * oow, t * oow, s * oow, t * oow};
}

}  // namespace rast_test
