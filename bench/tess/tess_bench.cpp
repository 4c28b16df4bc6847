// The per-vertex path of the tessellators (evaluate, transform with clip
// codes, shade, store, edges) and mesh emission, with the library's calls
// stubbed out.
#include <benchmark/benchmark.h>

#include "bench/tess/bench_scene.h"
#include "surface/surface.h"
#include "tess/tessellate_direct.h"
#include "tess/tessellate_forward.h"
#include "tess/tessellate_surface.h"

namespace {

void BM_PatchVertices(benchmark::State& state) {
    const int kind = (int)state.range(0);
    const int32_t n = (int32_t)state.range(1);
    view_settings = ViewSettings{};
    set_bench_view(640, 480);
    view_settings.use_control_normals = kind != DIRECT_POLY;
    static BenchMesh mesh;
    if (mesh.points.empty()) make_bench_mesh(mesh);
    int32_t triangles = 0;
    for (auto _ : state) {
        for (Patch& p : mesh.patches) {
            p.subdivisions = n;
            triangles += kind == FORWARD ? tessellate_patch_forward(p, 0, 0, 256, 256)
                                         : tessellate_patch_direct(p, 0, 0, 256, 256);
        }
    }
    benchmark::DoNotOptimize(triangles);
    state.SetItemsProcessed(state.iterations() * (int64_t)mesh.patches.size() * (n + 1) * (n + 1));
    state.SetLabel(kind == DIRECT_CONTROL ? "direct, control normals"
                   : kind == DIRECT_POLY  ? "direct, poly normals"
                                          : "forward");
}
BENCHMARK(BM_PatchVertices)->ArgsProduct({{DIRECT_CONTROL, DIRECT_POLY, FORWARD}, {6, 20}});

// The whole driver on the same mesh with dynamic level of detail and crack
// filling: culling, levels, tessellation, gaps.
void BM_SurfaceDynamicLod(benchmark::State& state) {
    view_settings = ViewSettings{};
    set_bench_view(640, 480);
    view_settings.use_control_normals = 1;
    view_settings.dynamic_lod = 1;
    static BenchMesh mesh;
    if (mesh.points.empty()) make_bench_mesh(mesh);
    int32_t triangles = 0;
    for (auto _ : state) triangles += tessellate_surface(mesh.surface, 0, 0, 1024, 1024, nullptr);
    benchmark::DoNotOptimize(triangles);
    int64_t vertices = 0;
    for (const Patch& p : mesh.patches) vertices += (p.subdivisions + 1) * (p.subdivisions + 1);
    state.SetItemsProcessed(state.iterations() * vertices);
}
BENCHMARK(BM_SurfaceDynamicLod);

// The shipped scene's tessellation for one frame from the start camera
// (every surface, dynamic level of detail, specular, environment map), the
// library's calls stubbed: what a frame costs before any pixel.
void BM_ShippedSceneTessellation(benchmark::State& state) {
    view_settings = ViewSettings{};
    set_bench_view((int32_t)state.range(0), (int32_t)state.range(1));
    view_settings.use_control_normals = 1;
    view_settings.dynamic_lod = 1;
    if (surface_count == 0 && !load_surface_file("data/ripla.txt")) {
        state.SkipWithError("no data/ripla.txt (run from the repository root)");
        return;
    }
    int32_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (int32_t s = 0; s < surface_count; ++s)
            triangles += tessellate_surface(surfaces[s], 0, 0, 1024, 1024, nullptr);
    }
    state.counters["triangles"] = triangles;
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShippedSceneTessellation)->Args({640, 480})->Args({1024, 768})->Args({1600, 1200});

}  // namespace

BENCHMARK_MAIN();
