// The clipper on arbitrary vertices: any bit patterns in every field, NaNs,
// infinities, huge and tiny values, W of 0 and -0. What reaches the library
// lies inside the viewport within rounding, and with finite inputs of sane
// size it is finite; the result counts what was drawn, and a polygon has
// at most CLIP_POLYGON_MAX vertices.
#include <cmath>
#include <cstring>

#include "geom/clip.h"
#include "geom/viewport.h"
#include "platform/rast/rast.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/geom/fake_rast.h"

namespace {

constexpr int32_t FIELDS = 13;  // the library's twelve, then w
// Inputs below this size cannot overflow in the clipper's sums and products.
constexpr float SANE = 1e18f;

ScreenVertex vertex_from(const float* f) {
    ScreenVertex v{};
    v.x = f[0], v.y = f[1], v.z = f[2], v.oow = f[3];
    v.r = f[4], v.g = f[5], v.b = f[6], v.a = f[7];
    v.s0 = f[8], v.t0 = f[9], v.s1 = f[10], v.t1 = f[11];
    v.w = f[12];
    return v;
}

bool within(float value, float low, float high, float tolerance) {
    return value >= low - tolerance && value <= high + tolerance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool line = data[0] & 1;
    static const float SCREENS[][2] = {{640, 480}, {1600, 1200}, {512, 384}, {1, 1}};
    const float* screen = SCREENS[data[1] % 4];
    const float near = data[1] & 0x10 ? 0.01f : 1.0f;
    set_viewport(near, 0.0f, screen[0], 0.0f, screen[1], 1.0f, 65535.0f);

    const int32_t count = line ? 2 : 3;
    float f[3 * FIELDS] = {};
    std::memcpy(f, data + 2, std::min(size - 2, sizeof f));
    ScreenVertex v[3];
    for (int32_t i = 0; i < count; ++i) v[i] = vertex_from(f + i * FIELDS);

    // Magnitudes the cuts work with: the coordinates, and their homogeneous
    // form put on the near plane for an edge behind the eye.
    bool finite = true, sane = true, behind_eye = false;
    float magnitude[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t k = 0; k < FIELDS; ++k) {
            finite = finite && std::isfinite(f[i * FIELDS + k]);
            sane = sane && std::fabs(f[i * FIELDS + k]) < SANE;
        }
        behind_eye = behind_eye || std::signbit(v[i].w);
        const float coordinates[3] = {v[i].x, v[i].y, v[i].z};
        for (int32_t c = 0; c < 3; ++c) {
            const float m = std::fmax(std::fabs(coordinates[c]),
                                      std::fabs(coordinates[c] * v[i].w * viewport.inverse_near));
            magnitude[c] = std::fmax(magnitude[c], m);
        }
    }
    const float bounds[3][2] = {{viewport.x_min, viewport.x_max},
                                {viewport.y_min, viewport.y_max},
                                {viewport.z_min, viewport.z_max}};

    draw_calls.clear();
    const int32_t result = line ? draw_clipped_line(v[0], v[1]) : draw_clipped_triangle(v[0], v[1], v[2]);
    if (line) {
        FUZZ_CHECK(result == 0 || result == 1);
        FUZZ_CHECK(draw_calls.size() == (size_t)result);
    } else {
        FUZZ_CHECK(result >= 0 && result <= CLIP_POLYGON_MAX - 2);
#if RIPLA_GEN == 2
        FUZZ_CHECK(draw_calls.size() == (size_t)result);
#else
        FUZZ_CHECK(draw_calls.size() == (result > 0 ? 1u : 0u));
        if (result > 0) {
            FUZZ_CHECK(draw_calls[0].mode == RAST_POLYGON);
            FUZZ_CHECK(draw_calls[0].vertices.size() == (size_t)result + 2);
        }
#endif
    }

    for (const DrawCall& call : draw_calls) {
        for (const ScreenVertex& out : call.vertices) {
            const float coordinates[3] = {out.x, out.y, out.z};
            if (finite && sane) {
                FUZZ_CHECK(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
                FUZZ_CHECK(std::isfinite(out.oow));
            }
            for (int32_t c = 0; c < 3; ++c) {
                if (!std::isfinite(coordinates[c])) continue;
                // An edge with an end behind the eye has its far pass replaced by
                // the cut onto the near plane, so its front end keeps its depth
                // (the library does not read z).
                if (c == 2 && behind_eye) continue;
                const float tolerance = 1e-3f + 1e-5f * std::fmax(magnitude[c], bounds[c][1]);
                if (!within(coordinates[c], bounds[c][0], bounds[c][1], tolerance))
                    std::fprintf(stderr, "coordinate %d: %g outside %g..%g by more than %g\n", c,
                                 coordinates[c], bounds[c][0], bounds[c][1], tolerance);
                FUZZ_CHECK(within(coordinates[c], bounds[c][0], bounds[c][1], tolerance));
            }
        }
    }
    return 0;
}
