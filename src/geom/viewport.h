// The screen and depth bounds that vertices are classified and clipped
// against. Written by set_viewport only: at start-up, after a resolution
// change and at the start of every frame.
#pragma once

#include <bit>
#include <cstdint>

#include "geom/screen_vertex.h"

struct Viewport {
    float x_min, x_max;        // pixels: 0 and the screen width
    float y_min, y_max;        // pixels: 0 and the screen height
    float z_min, z_max;        // screen depth of the near and far planes
    float inverse_near;        // 1 / near plane distance
    int32_t outcode_keys[6];   // x_min .. z_max as bit patterns, halved (see compute_outcode)
};

extern Viewport viewport;

void set_viewport(float near, float x_min, float x_max, float y_min, float y_max, float z_min,
                  float z_max);

// Clip code of a projected vertex, from integer compares on bit patterns.
// Every bound is >= 0, so any coordinate with its sign bit set, -0.0
// included, is below every bound; non-negative floats order like their bit
// patterns. Halving makes the compares overflow-free differences (two floats
// one unit in the last place apart compare equal). Behind the eye (oow
// negative) the coordinates' signs are flipped first, which always puts the
// positive depth below z_min.
inline int32_t compute_outcode(const ScreenVertex& v) {
    const int32_t* key = viewport.outcode_keys;
    uint32_t s = std::bit_cast<uint32_t>(v.oow) & 0x80000000u;
    int32_t kx = static_cast<int32_t>(std::bit_cast<uint32_t>(v.x) ^ s) >> 1;
    int32_t ky = static_cast<int32_t>(std::bit_cast<uint32_t>(v.y) ^ s) >> 1;
    int32_t kz = static_cast<int32_t>(std::bit_cast<uint32_t>(v.z) ^ s) >> 1;
    // Sign bit of each difference, moved to the plane's bit.
    auto below = [](int32_t a, int32_t b) { return static_cast<uint32_t>(a - b) >> 31; };
    uint32_t code = below(kx, key[0]) | below(key[1], kx) << 1 | below(ky, key[2]) << 2 |
                    below(key[3], ky) << 3 | below(kz, key[4]) << 4 | below(key[5], kz) << 5;
    return static_cast<int32_t>(code);
}
