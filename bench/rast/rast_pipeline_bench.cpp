// Throughput of the pixel pipeline at 1024 x 768, driven directly with the
// render states the viewer uses. Each benchmark runs with 1 and 2 threads
// (the argument) and reports Mpixels/s or Mtriangles/s.
//
// On a shared machine the scheduler gives each session a share of the cores
// however many threads it runs, so the wall-clock rate cannot show what a
// second thread brings. The counters busiest_ms (CPU time of the busiest
// drawing thread per iteration) and cpu_ms (of all threads) can: on an idle
// machine an iteration takes about busiest_ms.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/raster_control.h"

using namespace rast;

namespace {

constexpr int32_t WIDTH = 1024, HEIGHT = 768;

struct Screen {
    std::vector<uint16_t> color = std::vector<uint16_t>(size_t(WIDTH) * HEIGHT, 0);
    std::vector<uint16_t> depth = std::vector<uint16_t>(size_t(WIDTH) * HEIGHT, 0xffff);
    Target target() { return {color.data(), depth.data(), WIDTH, HEIGHT}; }
};

// A 256 x 256 RGB565 texture with its whole chain, in a texture memory.
struct TextureMemory {
    std::vector<uint8_t> bytes;
    TextureView view{};
    TextureMemory(uint32_t seed) {
        uint32_t offset = 0;
        view.format = 10;
        view.log2_width = view.log2_height = 8;
        view.level_count = 9;
        for (int32_t k = 0; k < 9; ++k) {
            view.level_offset[k] = offset;
            offset += uint32_t(2 << (2 * (8 - k)));
        }
        bytes.resize(offset + 8);
        uint32_t x = seed;
        for (size_t i = 0; i < bytes.size(); ++i) {
            x = x * 1664525u + 1013904223u;
            bytes[i] = uint8_t(x >> 24);
        }
        view.memory = bytes.data();
        view.memory_size = uint32_t(bytes.size());
    }
};

uint8_t fog_entry(int32_t i) {
    if (i <= 40) return 0;
    if (i >= 47) return 255;
    return uint8_t(255.0 * std::pow((i - 40) * double(0.14285715f), double(1.6f)));
}

PipelineState base_state() {
    PipelineState s{};
    s.serial = 1;
    s.depth_function = 3;
    s.depth_mask = 1;
    s.alpha_test_function = 7;
    s.alpha_reference = 255;
    s.clip_x1 = WIDTH;
    s.clip_y1 = HEIGHT;
    s.cull_mode = 1;
    s.color_combine = {1, 0, 0, 0, 0};
    s.alpha_combine = {1, 0, 0, 2, 0};
    s.blend_rgb_src = 4;
    s.texture_units = 2;
    for (int32_t i = 0; i < FOG_TABLE_SIZE; ++i) s.fog_table[i] = fog_entry(i);
    for (TexUnitState& u : s.units) {
        u.min_filter = u.mag_filter = 1;
        u.mipmap_mode = 1;
        u.lod_bias = 0.5f;
        u.rgb_function = 1;
        u.alpha_function = 1;
    }
    return s;
}

// The surface pass: texture x vertex colour (plus specular), w-buffer, fog.
PipelineState surface_state(const TextureMemory& t0, const TextureMemory* t1) {
    PipelineState s = base_state();
    s.depth_mode = 2;
    s.fog_mode = 2;
    s.units[0].source = t0.view;
    if (t1) {
        s.units[1].source = t1->view;
        s.units[1].rgb_function = 1;
        s.units[1].alpha_function = 1;
        s.units[0].rgb_function = 7;
        s.units[0].rgb_factor = 2;
        s.units[0].alpha_function = 1;
        s.units[0].alpha_factor = 8;
        s.unit1_own_st = 1;
        s.color_combine = {5, 1, 0, 1, 0};
    } else {
        s.color_combine = {3, 1, 0, 1, 0};
    }
    return s;
}

// A receding plane over the whole screen: w from 400 at the top to 2400 at
// the bottom (fog begins at w = 1024), texture tiling four times.
RVertex plane_vertex(float x, float y, float w_top, float w_bottom) {
    const float w = w_top + (w_bottom - w_top) * (y / HEIGHT);
    const float oow = 1.0f / w;
    RVertex v{};
    v.x = x;
    v.y = y;
    v.oow = oow;
    v.r = 200 + 55 * (x / WIDTH);
    v.g = 180;
    v.b = 100 + 100 * (y / HEIGHT);
    v.a = 40;
    v.s0 = x * oow;
    v.t0 = y * 1.3f * oow;
    v.s1 = (x * 0.5f + y * 0.25f) * oow;
    v.t1 = (y * 0.5f) * oow;
    return v;
}

void draw_full_screen(const PipelineState& s, Screen& screen, int32_t quads) {
    const RVertex a = plane_vertex(0, 0, 400, 2400), b = plane_vertex(WIDTH, 0, 400, 2400);
    const RVertex c = plane_vertex(0, HEIGHT, 400, 2400), d = plane_vertex(WIDTH, HEIGHT, 400, 2400);
    for (int32_t i = 0; i < quads; ++i) {
        raster_triangle(s, screen.target(), a, b, d);
        raster_triangle(s, screen.target(), a, d, c);
    }
    raster_flush();
}

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// CPU time of the calling thread and of the whole process over the loop.
// With 2 threads the one worker's time is the difference.
struct CpuSplit {
    double thread0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID), process0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    void report(benchmark::State& state) const {
        const double caller = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
        const double all = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        const double n = double(std::max<int64_t>(state.iterations(), 1));
        const double busiest = state.range(0) == 2 ? std::max(caller, all - caller) : all;
        state.counters["busiest_ms"] = 1e3 * busiest / n;
        state.counters["cpu_ms"] = 1e3 * all / n;
    }
};

void report_pixels(benchmark::State& state, double pixels_per_iteration) {
    state.counters["Mpixels/s"] =
        benchmark::Counter(pixels_per_iteration * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void full_screen(benchmark::State& state, const PipelineState& s, int32_t quads = 8) {
    raster_set_threads(int32_t(state.range(0)));
    Screen screen;
    const CpuSplit cpu;
    for (auto _ : state) draw_full_screen(s, screen, quads);
    cpu.report(state);
    report_pixels(state, double(WIDTH) * HEIGHT * quads);
}

void BM_FullScreenGouraud(benchmark::State& state) {
    PipelineState s = base_state();
    full_screen(state, s);
}

void BM_FullScreenTexturedFog(benchmark::State& state) {
    static const TextureMemory t0(1);
    PipelineState s = surface_state(t0, nullptr);
    full_screen(state, s);
}

// The plainest textured fill: four full-screen layers a frame, bilinear
// 256 x 256 RGB565 texture x Gouraud colour, depth <=, no fog, no blending;
// mip-mapped as the surfaces are, or from level 0 alone.
void BM_FullScreenTexturedGouraud(benchmark::State& state) {
    static const TextureMemory t0(1);
    PipelineState s = surface_state(t0, nullptr);
    s.fog_mode = 0;
    full_screen(state, s, 4);
}

void BM_FullScreenTexturedGouraudOneLevel(benchmark::State& state) {
    static const TextureMemory t0(1);
    PipelineState s = surface_state(t0, nullptr);
    s.fog_mode = 0;
    s.units[0].mipmap_mode = 0;
    full_screen(state, s, 4);
}

void BM_FullScreenTwoTexturesSpecularFog(benchmark::State& state) {
    static const TextureMemory t0(1), t1(2);
    PipelineState s = surface_state(t0, &t1);
    full_screen(state, s);
}

// A tessellated surface: grids of cells 4 to 10 pixels wide, two triangles a
// cell (8 to 50 pixels each), drawn row by row as the mesh emission does.
struct Mesh {
    std::vector<RVertex> vertices;
    int32_t columns = 0, rows = 0;
};

Mesh make_mesh(float cell) {
    Mesh m;
    m.columns = int32_t(WIDTH / cell);
    m.rows = int32_t(HEIGHT / cell);
    for (int32_t j = 0; j <= m.rows; ++j)
        for (int32_t i = 0; i <= m.columns; ++i) {
            const float x = i * cell + 0.3f * std::sin(j * 0.7f), y = j * cell + 0.3f * std::cos(i * 0.9f);
            m.vertices.push_back(plane_vertex(x, y, 400, 2400));
        }
    return m;
}

int64_t draw_mesh(const PipelineState& s, Screen& screen, const Mesh& m, bool strip_order) {
    const int32_t stride = m.columns + 1;
    int64_t triangles = 0;
    for (int32_t j = 0; j < m.rows; ++j)
        for (int32_t i = 0; i < m.columns; ++i) {
            // A = (i, j), B = (i, j + 1), C = (i + 1, j), D = (i + 1, j + 1)
            // in grid terms; here u runs across the screen and v down it.
            const RVertex& a = m.vertices[size_t(j) * stride + i];
            const RVertex& b = m.vertices[size_t(j) * stride + i + 1];
            const RVertex& c = m.vertices[size_t(j + 1) * stride + i];
            const RVertex& d = m.vertices[size_t(j + 1) * stride + i + 1];
            if (strip_order) {  // (A, B, C), (B, C, D) with the second one rewound
                raster_triangle(s, screen.target(), a, b, c);
                raster_triangle(s, screen.target(), c, b, d);
            } else {
                raster_triangle(s, screen.target(), a, b, d);
                raster_triangle(s, screen.target(), a, d, c);
            }
            triangles += 2;
        }
    raster_flush();
    return triangles;
}

void small_triangles(benchmark::State& state, const PipelineState& s, bool strip_order) {
    raster_set_threads(int32_t(state.range(0)));
    Screen screen;
    static const Mesh meshes[] = {make_mesh(4.0f), make_mesh(6.0f), make_mesh(8.0f), make_mesh(10.0f)};
    int64_t triangles = 0, pixels = 0;
    const CpuSplit cpu;
    for (auto _ : state) {
        for (const Mesh& m : meshes) {
            triangles += draw_mesh(s, screen, m, strip_order);
            pixels += int64_t(WIDTH) * HEIGHT;
        }
    }
    cpu.report(state);
    state.counters["Mtriangles/s"] = benchmark::Counter(double(triangles) * 1e-6, benchmark::Counter::kIsRate);
    state.counters["Mpixels/s"] = benchmark::Counter(double(pixels) * 1e-6, benchmark::Counter::kIsRate);
}

void BM_SmallTrianglesGouraudDepth(benchmark::State& state) {
    PipelineState s = base_state();
    s.depth_mode = 2;
    small_triangles(state, s, false);
}

void BM_SmallTrianglesGouraudDepthStripOrder(benchmark::State& state) {
    PipelineState s = base_state();
    s.depth_mode = 2;
    small_triangles(state, s, true);
}

void BM_SmallTrianglesSurface(benchmark::State& state) {
    static const TextureMemory t0(1);
    small_triangles(state, surface_state(t0, nullptr), false);
}

void BM_SmallTrianglesSurfaceStripOrder(benchmark::State& state) {
    static const TextureMemory t0(1);
    small_triangles(state, surface_state(t0, nullptr), true);
}

}  // namespace

BENCHMARK(BM_FullScreenGouraud)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenTexturedFog)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenTexturedGouraud)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenTexturedGouraudOneLevel)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenTwoTexturesSpecularFog)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallTrianglesGouraudDepth)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallTrianglesGouraudDepthStripOrder)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallTrianglesSurface)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallTrianglesSurfaceStripOrder)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
