// A resolved state for the largest target whose span routine only records
// what it is given: nothing is written, so the target can be as large as any.
#pragma once

#include <cstdint>

#include "platform/rast/core/shade_state_build.h"
#include "tests/platform/rast/core/canvas.h"

namespace rast_test {

inline constexpr int32_t SIDE = rast::MAX_TARGET_SIDE;

inline rast::ShadeState recording_state(rast::SpanFn span, int32_t cull, int32_t clip_x0, int32_t clip_y0,
                                        int32_t clip_x1, int32_t clip_y1) {
    static uint16_t plane;  // never written
    rast::PipelineState s = gouraud_state(SIDE, SIDE);
    s.cull_mode = cull;
    s.clip_x0 = clip_x0;
    s.clip_y0 = clip_y0;
    s.clip_x1 = clip_x1;
    s.clip_y1 = clip_y1;
    rast::ShadeState st;
    rast::build_shade_state(st, s, rast::Target{&plane, &plane, SIDE, SIDE}, 1, false, nullptr);
    st.span = span;
    return st;
}

}  // namespace rast_test
