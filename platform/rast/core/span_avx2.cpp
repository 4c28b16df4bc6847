// The span shaders on AVX2. This file alone is compiled with -mavx2 -mfma;
// it is only called after a run-time check of the CPU. Everything it defines
// has internal linkage so no AVX2 code can stand in for a portable copy.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/rast/core/depth_encoding.h"
#include "platform/rast/core/shade_state.h"

namespace rast {
namespace {
#include "platform/rast/core/lanes_avx2.h"
#include "platform/rast/core/span_shader.h"
}  // namespace

SpanFn select_span_avx2(const SpanKey& key) { return select_span(key); }

}  // namespace rast
