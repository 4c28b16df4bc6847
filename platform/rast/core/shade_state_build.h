// Resolving PipelineState into the ShadeState the span shaders read.
#pragma once

#include <cstdint>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/shade_state.h"
#include "platform/rast/core/texel_cache.h"

namespace rast {

// Larger targets are refused (nothing is drawn): pixel and plane arithmetic
// is sized for sides up to this.
enum : int32_t { MAX_TARGET_SIDE = 16384 };

// Decodes the textures the state samples (checked against texture memory
// once per epoch) and picks the span routine, AVX2 or portable.
void build_shade_state(ShadeState& out, const PipelineState& state, const Target& target, uint64_t epoch,
                       bool avx2, DrainFn drain);

}  // namespace rast
