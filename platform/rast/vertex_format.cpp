/*
 * Builds the byte offsets read_vertex uses: fixed positions in generation 2, or the declared
 * layout in generation 3, where span is the furthest byte any enabled parameter reaches.
 */
#include "platform/rast/vertex_format.h"

#include <algorithm>

namespace rast {

VertexFormat make_vertex_format(int32_t generation, const StateBlock& state) {
    VertexFormat f{};
    f.generation = generation;
    if (generation == 2) {
        f.xy = 0;
        f.rgb = 12;
        f.a = 28;
        f.q = 32;
        f.st0 = 36;
        f.st1 = (state.hints & HINT_UNIT1_OWN_ST) ? 48 : -1;
        f.span = GEN2_VERTEX_BYTES;
        return f;
    }
    int32_t* offsets[PARAM_SLOT_COUNT] = {&f.xy, &f.q, &f.rgb, &f.a, &f.st0, &f.st1};
    f.span = 0;
    for (int32_t i = 0; i < PARAM_SLOT_COUNT; ++i) {
        const LayoutEntry& e = state.layout[i];
        *offsets[i] = e.enabled ? e.offset : -1;
        // For example, rgb at offset 8 ends at byte 20, so span is at least 20.
        if (e.enabled) f.span = std::max(f.span, e.offset + param_bytes(i));
    }
    return f;
}

}  // namespace rast
