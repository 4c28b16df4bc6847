// The tessellators drawing into the library: tessellation, submission and
// pixels, one frame of the 16 patches per iteration (clear, draw, swap).
// RIPLA_RAST_THREADS sets the library's workers.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/tess/bench_scene.h"
#include "device/device_info.h"
#include "device/display_open.h"
#include "device/render_state.h"
#include "geom/viewport.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "tess/tessellate_direct.h"
#include "tess/tessellate_forward.h"

namespace {

void BM_PatchVerticesDrawn(benchmark::State& state) {
    const int kind = (int)state.range(0);
    const int32_t n = (int32_t)state.range(1);
    view_settings = ViewSettings{};
    if (!device_start() || !open_display(RAST_RES_640x480)) {
        state.SkipWithError("no display");
        return;
    }
    set_bench_view(640, 480);
    view_settings.use_control_normals = kind != DIRECT_POLY;
    set_render_state();
    static BenchMesh mesh;
    if (mesh.points.empty()) make_bench_mesh(mesh);
    int32_t triangles = 0;
    for (auto _ : state) {
        rastBufferClear(0, 0, 0xffff);
        for (Patch& p : mesh.patches) {
            p.subdivisions = n;
            triangles += kind == FORWARD ? tessellate_patch_forward(p, 0, 0, 256, 256)
                                         : tessellate_patch_direct(p, 0, 0, 256, 256);
        }
        rastBufferSwap(0);
    }
    benchmark::DoNotOptimize(triangles);
    state.SetItemsProcessed(state.iterations() * (int64_t)mesh.patches.size() * (n + 1) * (n + 1));
    state.SetLabel(kind == DIRECT_CONTROL ? "direct, control normals"
                   : kind == DIRECT_POLY  ? "direct, poly normals"
                                          : "forward");
    close_display();
    device_shutdown();
}
BENCHMARK(BM_PatchVerticesDrawn)
    ->ArgsProduct({{DIRECT_CONTROL, DIRECT_POLY, FORWARD}, {6, 20}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("RIPLA_PLATFORM", "headless", 1);
    if (!os_start()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    os_stop();
    return 0;
}
