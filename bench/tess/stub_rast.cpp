// Library calls that do nothing (drawing calls only count) and the clock:
// the tessellation timed without the library.
#include "platform/os/os.h"
#include "platform/rast/rast.h"

// Counted so the calls are not optimised away.
int32_t stub_draw_count;

uint32_t os_time_ms() { return 0; }

void rastTexCombine(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void rastColorCombine(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void rastAlphaCombine(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void rastAlphaBlendFunction(int32_t, int32_t, int32_t, int32_t) {}
void rastConstantColorValue(uint32_t) {}
void rastCullMode(int32_t) {}
#if RIPLA_GEN == 2
void rastHints(uint32_t, uint32_t) {}
#else
void rastVertexLayout(int32_t, int32_t, int32_t) {}
void rastDrawVertexArray(int32_t, int32_t count, const void* const*) { stub_draw_count += count; }
void rastDrawVertexArrayContiguous(int32_t, int32_t count, const void*, int32_t) {
    stub_draw_count += count;
}
#endif
void rastDrawTriangle(const void*, const void*, const void*) { ++stub_draw_count; }
void rastDrawLine(const void*, const void*) { ++stub_draw_count; }
