/*
 * Implements the rasterizer's draw entry points by appending each call, with copies of its
 * vertices, to the global draw_calls. Tests clear the list before a clip and read it afterwards.
 * Vertices are read back from the untyped pointers by raw byte copy.
 */
#include "tests/geom/fake_rast.h"

#include <cstring>

#include "platform/rast/rast.h"

std::vector<DrawCall> draw_calls;

static ScreenVertex as_vertex(const void* p) {
    ScreenVertex v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void rastDrawTriangle(const void* a, const void* b, const void* c) {
    draw_calls.push_back({DrawCall::TRIANGLE, 0, 0, {as_vertex(a), as_vertex(b), as_vertex(c)}});
}

void rastDrawLine(const void* a, const void* b) {
    draw_calls.push_back({DrawCall::LINE, 0, 0, {as_vertex(a), as_vertex(b)}});
}

#if RIPLA_GEN == 3
void rastDrawVertexArrayContiguous(int32_t mode, int32_t count, const void* first, int32_t stride) {
    DrawCall call{DrawCall::VERTEX_ARRAY, mode, stride, {}};
    const char* p = static_cast<const char*>(first);
    for (int32_t i = 0; i < count; ++i)
        call.vertices.push_back(as_vertex(p + static_cast<size_t>(i) * sizeof(ScreenVertex)));
    draw_calls.push_back(call);
}
#endif
