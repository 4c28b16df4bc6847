// The w-buffer's 16-bit depth: a monotonic encoding of w = 1 / oow with
// constant relative precision. Bits 15..12 hold the binary exponent of w
// (0 for 1 <= w < 2 ... 15 for 32768 <= w < 65536), bits 11..0 the top twelve
// bits of its mantissa, so one step is 1/4096 of the value everywhere. It is
// the float's own bit pattern shifted: (bits(w) - bits(1.0)) >> 11. w below 1
// (and negative w) encodes as 0, w of 65536 and beyond (and NaN) as 0xffff,
// which is also the clear value, the farthest.
#pragma once

#include <bit>
#include <cstdint>

namespace rast {

enum : int32_t {
    W_ONE_BITS = 0x3f800000,  // bit pattern of 1.0f
    W_MANTISSA_DROP = 11,     // 23 mantissa bits kept to 12
    W_DEPTH_MAX = 0xffff,
};

inline int32_t encode_w_depth(float w) {
    int32_t bits = std::bit_cast<int32_t>(w);
    if (bits < W_ONE_BITS) bits = W_ONE_BITS;  // negative floats are negative integers
    int32_t d = (bits - W_ONE_BITS) >> W_MANTISSA_DROP;
    return d > W_DEPTH_MAX ? W_DEPTH_MAX : d;
}

// Fog: table entry i stands for w = 2^(i/4). The lookup is indexed by the
// depth code's top 12 bits (exponent and 8 mantissa bits: 1/256 octave).
enum : int32_t { FOG_LUT_SHIFT = 4 };

}  // namespace rast
