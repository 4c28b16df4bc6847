// rast-synthetic fill|plain|small WIDTH FRAMES
//
// Draws a synthetic workload through the generation-3 library (run it with
// RIPLA_RAST_RECORD=path to make a recording for rast-replay and gl-replay):
//   fill:  four full-screen perspective quads a frame, a bilinear 256 x 256
//          RGB565 texture, mip-mapped, modulated by Gouraud colour, depth
//          test <=, no fog, no blending;
//   plain: the same with the texture's one level, bilinear, no mip-mapping
//          (what a plain OpenGL program draws with GL_LINEAR);
//   small: 160 000 small triangles a frame (200 patches of 20 x 20 quads),
//          textured, Gouraud, depth test <=.
// WIDTH is 640, 1024 or 1600 (4:3 heights). Exit code 2 on bad usage, 1 when
// the display does not open.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geom/screen_vertex.h"
#include "platform/rast/rast.h"

namespace {

using Vertex = ScreenVertex;

int usage() {
    std::fprintf(stderr, "usage: rast-synthetic fill|plain|small 640|1024|1600 FRAMES\n");
    return 2;
}

// A 256 x 256 RGB565 checker with noise, with its whole mip chain or alone.
std::vector<uint16_t> make_texture(bool chain) {
    std::vector<uint16_t> t;
    uint32_t seed = 12345;
    for (int32_t side = 256; side >= (chain ? 1 : 256); side /= 2)
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int32_t cell = ((x * 8 / side) + (y * 8 / side)) & 1;
                const uint32_t n = (seed >> 28) & 3;
                const uint32_t r = cell ? 28 - n : 8 + n, g = cell ? 40 + n : 20 - n, b = cell ? 10 + n : 26 - n;
                t.push_back(uint16_t(r << 11 | g << 5 | b));
            }
    return t;
}

Vertex vertex(float x, float y, float w, float s, float t, float r, float g, float b) {
    const float q = 1.0f / w;
    Vertex v{};
    v.x = x;
    v.y = y;
    v.oow = q;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = 255.0f;
    v.s0 = s * q;
    v.t0 = t * q;
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const bool plain = std::strcmp(argv[1], "plain") == 0;
    const bool fill = plain || std::strcmp(argv[1], "fill") == 0;
    if (!fill && std::strcmp(argv[1], "small") != 0) return usage();
    const int32_t width = std::atoi(argv[2]), frames = std::atoi(argv[3]);
    const int32_t code = width == 640 ? RAST_RES_640x480 : width == 1024 ? RAST_RES_1024x768
                         : width == 1600                 ? RAST_RES_1600x1200
                                                         : -1;
    if (code < 0 || frames < 1 || frames > 10000) return usage();
    const int32_t height = width * 3 / 4;

    rastInit();
    if (!rastOpenDisplay(nullptr, code, 0, 1, 0, 2, 1)) {
        std::fprintf(stderr, "rast-synthetic: display did not open\n");
        return 1;
    }
    declare_screen_vertex_layout();
    std::vector<uint16_t> texels = make_texture(!plain);
    RastTexInfo info{plain ? 8 : 0, 8, 0, RAST_TEXFMT_RGB_565, texels.data()};
    const uint32_t address = rastTexMinAddress(0);
    rastTexDownloadMipMap(0, address, RAST_MIPMAPLEVELMASK_BOTH, &info);
    rastTexSource(0, address, RAST_MIPMAPLEVELMASK_BOTH, &info);
    rastTexFilterMode(0, 1, 1);
    rastTexMipMapMode(0, plain ? 0 : 1, 0);
    rastTexCombine(0, 1, 0, 1, 0, 0, 0);
    rastColorCombine(3, 1, 0, 1, 0);  // texture times vertex colour
    rastAlphaCombine(1, 0, 0, 0, 0);
    rastCullMode(0);
    rastDepthBufferMode(2);
    rastDepthBufferFunction(3);
    rastDepthMask(1);

    for (int32_t f = 0; f < frames; ++f) {
        rastBufferClear(0x00302010, 0, 0xffff);
        if (fill) {
            // Receding planes, w from 2 at the top to 12 at the bottom,
            // each layer a little nearer so that every one passes <=.
            for (int32_t layer = 0; layer < 4; ++layer) {
                const float near = 1.0f + float(3 - layer) * 0.001f, shift = float(f * 3 + layer * 17);
                Vertex v[4] = {vertex(0, 0, 2 * near, shift, 0, 255, 200, 160),
                               vertex(float(width), 0, 2 * near, shift + 256, 0, 160, 255, 200),
                               vertex(float(width), float(height), 12 * near, shift + 256, 512, 200, 160, 255),
                               vertex(0, float(height), 12 * near, shift, 512, 255, 255, 255)};
                const void* list[4] = {&v[0], &v[1], &v[3], &v[2]};
                rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, list);
            }
        } else {
            // 200 patches of 20 x 20 quads on a 20 x 10 grid over the screen,
            // overlapping a little, each drawn as strips of its rows.
            const float pw = float(width) / 20.0f * 1.1f, ph = float(height) / 10.0f * 1.1f;
            std::vector<Vertex> row0(21), row1(21);
            std::vector<const void*> strip(42);
            for (int32_t p = 0; p < 200; ++p) {
                const float ox = float(p % 20) * float(width) / 20.0f - pw * 0.05f;
                const float oy = float(p / 20) * float(height) / 10.0f - ph * 0.05f;
                const float wave = 0.3f * std::sin(float(f) * 0.2f + float(p));
                auto at = [&](int32_t i, int32_t j) {
                    const float x = ox + pw * float(i) / 20.0f + wave * std::sin(float(j));
                    const float y = oy + ph * float(j) / 20.0f + wave * std::cos(float(i));
                    const float w = 2.0f + 0.02f * float(p) + 0.05f * float(i + j);
                    return vertex(x, y, w, float(i) * 3.2f, float(j) * 3.2f, 128 + 6 * float(i), 128 + 6 * float(j),
                                  200);
                };
                for (int32_t i = 0; i <= 20; ++i) row0[size_t(i)] = at(i, 0);
                for (int32_t j = 0; j < 20; ++j) {
                    for (int32_t i = 0; i <= 20; ++i) row1[size_t(i)] = at(i, j + 1);
                    for (int32_t i = 0; i <= 20; ++i) {
                        strip[size_t(2 * i)] = &row0[size_t(i)];
                        strip[size_t(2 * i + 1)] = &row1[size_t(i)];
                    }
                    rastDrawVertexArray(RAST_TRIANGLE_STRIP, 42, strip.data());
                    row0.swap(row1);
                }
            }
        }
        rastBufferSwap(0);
    }
    rastShutdown();
    return 0;
}
