// The span shaders in portable C++, for CPUs without AVX2; same image.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/rast/core/depth_encoding.h"
#include "platform/rast/core/shade_state.h"

namespace rast {
namespace {
#include "platform/rast/core/lanes_portable.h"
#include "platform/rast/core/span_shader.h"
}  // namespace

SpanFn select_span_portable(const SpanKey& key) { return select_span(key); }

}  // namespace rast
