/*
 * Records every rasterizer call as a RastCall appended to the shared rast_calls list, in call
 * order, and answers the clock from fake_time_ms. Tests clear the list, run the tessellation, then
 * filter the list by name or down to drawing calls. State calls keep their integer arguments
 * widened to int64_t, so unsigned colours keep their value. Drawing calls copy each vertex the
 * pointers reach, so the record stays valid after the caller's buffers change. Which state and
 * vertex-array entry points exist depends on RIPLA_GEN.
 */
#include "tests/tess/fake_rast.h"

#include <cstring>

#include "platform/os/os.h"
#include "platform/rast/rast.h"

std::vector<RastCall> rast_calls;
uint32_t fake_time_ms;

std::vector<RastCall> calls_named(const std::string& name) {
    std::vector<RastCall> out;
    for (const RastCall& c : rast_calls)
        if (c.name == name) out.push_back(c);
    return out;
}

std::vector<RastCall> draw_calls_only() {
    std::vector<RastCall> out;
    for (const RastCall& c : rast_calls)
        if (c.name.rfind("rastDraw", 0) == 0) out.push_back(c);
    return out;
}

static ScreenVertex as_vertex(const void* p) {
    ScreenVertex v;
    // Copies the bytes rather than casting, so p need not be aligned for ScreenVertex and the
    // record owns its data. Exactly sizeof(ScreenVertex) bytes are read from p.
    std::memcpy(&v, p, sizeof v);
    return v;
}

static void record(const char* name, std::vector<int64_t> args) {
    rast_calls.push_back({name, std::move(args), {}});
}

// Tests set fake_time_ms to pick a moment, for instance the blink phase of a selected control
// point.
uint32_t os_time_ms() { return fake_time_ms; }

void rastTexCombine(int32_t unit, int32_t rgb_function, int32_t rgb_factor, int32_t alpha_function,
                    int32_t alpha_factor, int32_t rgb_invert, int32_t alpha_invert) {
    record("rastTexCombine", {unit, rgb_function, rgb_factor, alpha_function, alpha_factor,
                              rgb_invert, alpha_invert});
}
void rastColorCombine(int32_t function, int32_t factor, int32_t local, int32_t other,
                      int32_t invert) {
    record("rastColorCombine", {function, factor, local, other, invert});
}
void rastAlphaCombine(int32_t function, int32_t factor, int32_t local, int32_t other,
                      int32_t invert) {
    record("rastAlphaCombine", {function, factor, local, other, invert});
}
void rastAlphaBlendFunction(int32_t rgb_src, int32_t rgb_dst, int32_t alpha_src,
                            int32_t alpha_dst) {
    record("rastAlphaBlendFunction", {rgb_src, rgb_dst, alpha_src, alpha_dst});
}
void rastConstantColorValue(uint32_t color) { record("rastConstantColorValue", {color}); }
void rastCullMode(int32_t mode) { record("rastCullMode", {mode}); }
#if RIPLA_GEN == 2
void rastHints(uint32_t type, uint32_t mask) { record("rastHints", {type, mask}); }
#else
void rastVertexLayout(int32_t parameter, int32_t offset, int32_t mode) {
    record("rastVertexLayout", {parameter, offset, mode});
}
#endif

void rastDrawTriangle(const void* a, const void* b, const void* c) {
    rast_calls.push_back({"rastDrawTriangle", {}, {as_vertex(a), as_vertex(b), as_vertex(c)}});
}
void rastDrawLine(const void* a, const void* b) {
    rast_calls.push_back({"rastDrawLine", {}, {as_vertex(a), as_vertex(b)}});
}
#if RIPLA_GEN == 3
void rastDrawVertexArray(int32_t mode, int32_t count, const void* const* vertices) {
    RastCall call{"rastDrawVertexArray", {mode, count}, {}};
    // vertices holds one pointer per vertex, and each vertex is copied whole; args keeps only mode
    // and count.
    for (int32_t i = 0; i < count; ++i) call.vertices.push_back(as_vertex(vertices[i]));
    rast_calls.push_back(call);
}
void rastDrawVertexArrayContiguous(int32_t mode, int32_t count, const void* first,
                                   int32_t stride) {
    RastCall call{"rastDrawVertexArrayContiguous", {mode, count, stride}, {}};
    const char* p = static_cast<const char*>(first);
    // Vertices sit stride bytes apart from first. The index is widened to size_t before the
    // multiply, so the offset is not computed in int32_t.
    for (int32_t i = 0; i < count; ++i)
        call.vertices.push_back(as_vertex(p + static_cast<size_t>(i) * stride));
    rast_calls.push_back(call);
}
#endif
