// The tessellators drawing into the library: tessellation, submission and
// pixels, one frame of the 16 patches per iteration (clear, draw, swap).
// RIPLA_RAST_THREADS sets the library's workers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "app/app_main.h"
#include "app/frame_loop.h"
#include "app/input_state.h"
#include "bench/tess/bench_scene.h"
#include "device/device_info.h"
#include "device/display.h"
#include "device/render_state.h"
#include "geom/viewport.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "surface/surface.h"
#include "tess/tessellate_direct.h"
#include "tess/tessellate_forward.h"

namespace {

void BM_PatchVerticesDrawn(benchmark::State& state) {
    const int kind = (int)state.range(0);
    const int32_t n = (int32_t)state.range(1);
    view_settings = ViewSettings{};
    if (!device_start() || !device_open_display(RAST_RES_640x480)) {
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
    device_close_display();
    device_shutdown();
}
BENCHMARK(BM_PatchVerticesDrawn)
    ->ArgsProduct({{DIRECT_CONTROL, DIRECT_POLY, FORWARD}, {6, 20}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A light checker board on both units, standing in for the program's
// textures, which this benchmark does not load.
void load_checker_texture(std::vector<uint16_t>& texels) {
    const int32_t side = 256;
    texels.resize(side * side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            texels[y * side + x] = ((x / 32 + y / 32) % 2) ? 0xffff : 0xb5b6;
    RastTexInfo info{};
#if RIPLA_GEN == 2
    info.large_lod = info.small_lod = 0;
    info.aspect = 3;
#else
    info.large_lod = info.small_lod = 8;
    info.aspect = 0;
#endif
    info.format = RAST_TEXFMT_RGB_565;
    info.data = texels.data();
    for (int32_t unit = 0; unit < texture_unit_count(); ++unit) {
        const uint32_t address = rastTexMinAddress(unit);
        rastTexDownloadMipMap(unit, address, RAST_MIPMAPLEVELMASK_BOTH, &info);
        rastTexSource(unit, address, RAST_MIPMAPLEVELMASK_BOTH, &info);
    }
}

// Whole frames of the shipped scene from the start camera (draw_frame:
// clear, waves, every surface, swap without waiting), dynamic level of
// detail, specular, environment map and fog on. Arguments: width, height,
// and 1 to draw the pixels or 0 to clip everything to one pixel (the frame
// without its pixels: tessellation, submission and binning, clear and swap).
void BM_ShippedSceneFrame(benchmark::State& state) {
    const int32_t width = (int32_t)state.range(0);
    const int32_t height = (int32_t)state.range(1);
    const int32_t code = width == 640 ? RAST_RES_640x480
                         : width == 1024 ? RAST_RES_1024x768
                                         : RAST_RES_1600x1200;
    set_start_up_values();
    if (!device_start() || !device_open_display(code)) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<uint16_t> texels;
    load_checker_texture(texels);
    if (!load_surface_file("data/ripla.txt")) {
        state.SkipWithError("no data/ripla.txt (run from the repository root)");
        return;
    }
    ViewSettings& vs = view_settings;
    vs.bspline = 1;
    vs.specular = 1;
    vs.environment_map = 1;
    vs.vsync = 0;
    vs.screen_width = (float)width;
    vs.screen_height = (float)height;
    set_viewport(vs.near_plane, 0, (float)width, 0, (float)height, 1, 65535);
    set_render_state();
    if (state.range(2) == 0)
        rastClipWindow(0, 0, 1, 1);
    input_state.cursor = {width / 2, height / 2};
    for (int32_t k = 0; k < 5; ++k) draw_frame();
    for (auto _ : state) draw_frame();
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    release_surfaces();
    device_close_display();
    device_shutdown();
}
BENCHMARK(BM_ShippedSceneFrame)
    ->Args({640, 480, 1})
    ->Args({1024, 768, 1})
    ->Args({1600, 1200, 1})
    ->Args({1024, 768, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
