// Through the library's public calls at 1024 x 768, so that the cost of
// reading the generation's vertices and of the call itself is counted with
// the pipeline's; argument: threads that draw.
// - SmallTriangles: tessellated grids (cells 4 to 10 pixels, triangles of 8
//   to 50 pixels), Gouraud shading with the w-buffer.
// - FixedCost: whole frames (clear, a few draw calls, swap) whose drawing
//   the clip window holds to one pixel, so what is left is what a frame
//   costs whatever it draws. cpu_ms counts all threads per frame. Second
//   argument 1: between frames (not timed) 64 MB are written, so the frame
//   finds its buffers out of the caches, as in a program whose own work
//   passes more memory through them than the buffers take.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rast/core/pipeline.h"
#include "geom/screen_vertex.h"
#include "platform/rast/rast.h"

namespace {

constexpr int32_t WIDTH = 1024, HEIGHT = 768;

// The application's vertex records.
using Vertex = ScreenVertex;

struct Mesh {
    std::vector<Vertex> vertices;
    int32_t columns = 0, rows = 0;
};

Mesh make_mesh(float cell) {
    Mesh m;
    m.columns = int32_t(WIDTH / cell);
    m.rows = int32_t(HEIGHT / cell);
    for (int32_t j = 0; j <= m.rows; ++j)
        for (int32_t i = 0; i <= m.columns; ++i) {
            Vertex v{};
            v.x = i * cell + 0.3f * std::sin(j * 0.7f);
            v.y = j * cell + 0.3f * std::cos(i * 0.9f);
            float w = 400.0f + 2000.0f * float(j) / float(m.rows + 1);
            v.oow = 1.0f / w;
            v.r = float((i * 7) % 256), v.g = float((j * 5) % 256), v.b = 128, v.a = 255;
            m.vertices.push_back(v);
        }
    return m;
}

int64_t draw_mesh(const Mesh& m) {
    const int32_t stride = m.columns + 1;
    for (int32_t j = 0; j < m.rows; ++j)
        for (int32_t i = 0; i < m.columns; ++i) {
            const Vertex* a = &m.vertices[size_t(j) * stride + i];
            const Vertex* b = a + 1;
            const Vertex* c = a + stride;
            const Vertex* d = c + 1;
#if RIPLA_GEN == 2
            rastDrawTriangle(a, b, d);
            rastDrawTriangle(a, d, c);
#else
            const void* list[4] = {a, b, c, d};
            rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, list);
#endif
        }
    return int64_t(m.rows) * m.columns * 2;
}

// A headless 1024 x 768 display with the screen vertex layout; 0 (and the
// benchmark skipped) when it does not open.
bool open_bench_display(benchmark::State& state) {
    setenv("RIPLA_PLATFORM", "headless", 1);
    unsetenv("RIPLA_BOARD");
    rastInit();
    if (!rastOpenDisplay(nullptr, RAST_RES_1024x768, 0, 1, 0, 2, 1)) {
        state.SkipWithError("display did not open");
        return false;
    }
#if RIPLA_GEN == 3
    declare_screen_vertex_layout();
#endif
    return true;
}

void BM_SmallTriangles(benchmark::State& state) {
    if (!open_bench_display(state)) return;
    rastCullMode(1);
    rastDepthBufferMode(2);
    rastDepthBufferFunction(3);
    rast::raster_set_threads(int32_t(state.range(0)));
    static const Mesh meshes[] = {make_mesh(4.0f), make_mesh(6.0f), make_mesh(8.0f), make_mesh(10.0f)};
    int64_t triangles = 0;
    for (auto _ : state) {
        for (const Mesh& m : meshes) {
            rastBufferClear(0, 0, 0xffff);
            triangles += draw_mesh(m);
        }
        uint16_t p;
        rastReadRegion(1, 0, 0, 1, 1, 2, &p);  // waits for the workers
    }
    state.counters["Mtriangles/s"] =
        benchmark::Counter(double(triangles) * 1e-6, benchmark::Counter::kIsRate);
    rastShutdown();
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_FixedCost(benchmark::State& state) {
    if (!open_bench_display(state)) return;
    rastDepthBufferMode(2);
    rastDepthBufferFunction(3);
    rastClipWindow(WIDTH / 2, HEIGHT / 2, WIDTH / 2 + 1, HEIGHT / 2 + 1);
    rast::raster_set_threads(int32_t(state.range(0)));
    // Two full-screen quads, as strips or as triangles.
    Vertex v[4]{};
    for (int32_t i = 0; i < 4; ++i) {
        v[i].x = (i & 1) ? float(WIDTH) : 0.0f;
        v[i].y = (i & 2) ? float(HEIGHT) : 0.0f;
        v[i].oow = 1.0f / 500.0f;
        v[i].r = v[i].g = v[i].b = v[i].a = 200.0f;
    }
    const bool cold = state.range(1) != 0;
    std::vector<uint8_t> other_work(cold ? size_t(64) << 20 : 0);
    double cpu = 0;  // of the timed part: the frames only
    const double loop0 = process_cpu_seconds();
    uint8_t round = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            std::memset(other_work.data(), ++round, other_work.size());
            state.ResumeTiming();
        }
        const double cpu0 = cold ? process_cpu_seconds() : 0;
        rastBufferClear(0x00402010u, 0, 0xffff);
        for (int32_t quad = 0; quad < 2; ++quad) {
#if RIPLA_GEN == 2
            rastDrawTriangle(&v[0], &v[1], &v[3]);
            rastDrawTriangle(&v[0], &v[3], &v[2]);
#else
            const void* list[4] = {&v[0], &v[1], &v[2], &v[3]};
            rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, list);
#endif
        }
        rastBufferSwap(0);
        if (cold) cpu += process_cpu_seconds() - cpu0;
    }
    if (!cold) cpu = process_cpu_seconds() - loop0;
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["cpu_ms"] = 1e3 * cpu / n;
    rastShutdown();
}

}  // namespace

BENCHMARK(BM_SmallTriangles)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedCost)->Args({1, 0})->Args({2, 0})->UseRealTime()->Unit(benchmark::kMillisecond);
// The time between frames is not counted, so a fixed count keeps the run short.
BENCHMARK(BM_FixedCost)->Args({1, 1})->Args({2, 1})->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
