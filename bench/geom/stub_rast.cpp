// Drawing calls that take the vertices and do nothing, for timing the
// geometry alone.
#include "platform/rast/rast.h"

// Counted so the calls are not optimised away.
int32_t stub_draw_count;

void rastDrawTriangle(const void*, const void*, const void*) {
    ++stub_draw_count;
}

void rastDrawLine(const void*, const void*) {
    ++stub_draw_count;
}

#if RIPLA_GEN == 3
void rastDrawVertexArrayContiguous(int32_t, int32_t count, const void*, int32_t) {
    stub_draw_count += count;
}
#endif
