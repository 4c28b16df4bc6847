// The combine and blend codes the library accepts. The front end refuses
// every other code and the pipeline implements exactly these, so the two
// cannot drift apart.
#pragma once

#include <cstdint>

namespace rast {

// Combine functions: out = f x other + add, or f x (other - local) + local.
enum : int32_t {
    COMBINE_ZERO = 0,
    COMBINE_LOCAL = 1,
    COMBINE_SCALE_OTHER = 3,                    // f x other
    COMBINE_SCALE_OTHER_ADD_LOCAL_ALPHA = 5,    // f x other + local alpha
    COMBINE_BLEND = 7,                          // f x (other - local) + local
};
// Combine factors: the low bits pick the value, 8 takes one minus it.
enum : int32_t {
    COMBINE_FACTOR_ZERO = 0,
    COMBINE_FACTOR_LOCAL = 1,
    COMBINE_FACTOR_OTHER_ALPHA = 2,
    COMBINE_FACTOR_ONE = 8,  // one minus zero
};
// Blend factors.
enum : int32_t {
    BLEND_ZERO = 0,
    BLEND_SOURCE_ALPHA = 1,
    BLEND_ONE = 4,
    BLEND_ONE_MINUS_SOURCE_ALPHA = 5,
};

inline constexpr bool combine_function_accepted(int32_t f) {
    return f == COMBINE_ZERO || f == COMBINE_LOCAL || f == COMBINE_SCALE_OTHER ||
           f == COMBINE_SCALE_OTHER_ADD_LOCAL_ALPHA || f == COMBINE_BLEND;
}
inline constexpr bool combine_factor_accepted(int32_t f) {
    return f == COMBINE_FACTOR_ZERO || f == COMBINE_FACTOR_LOCAL || f == COMBINE_FACTOR_OTHER_ALPHA ||
           f == COMBINE_FACTOR_ONE;
}
inline constexpr bool blend_factor_accepted(int32_t f) {
    return f == BLEND_ZERO || f == BLEND_SOURCE_ALPHA || f == BLEND_ONE || f == BLEND_ONE_MINUS_SOURCE_ALPHA;
}

}  // namespace rast
