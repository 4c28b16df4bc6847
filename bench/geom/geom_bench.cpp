#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geom/camera.h"
#include "geom/clip.h"
#include "geom/shading.h"
#include "geom/vertex_batch.h"
#include "settings/view_settings.h"

namespace {

// The start-up view: 640 x 480, near 1, far 1000, the start camera.
void set_start_frame(int32_t specular, int32_t environment_map) {
    view_settings = ViewSettings{};
    view_settings.screen_width = 640.0f;
    view_settings.screen_height = 480.0f;
    view_settings.specular = specular;
    view_settings.environment_map = environment_map;
    set_start_view();
    build_frame_transform();
}

constexpr int GRID_SIDE = 21;  // a patch at the finest subdivision
constexpr int GRID_VERTICES = GRID_SIDE * GRID_SIDE;

// A wavy patch ahead of the camera, partly off the screen, with unit normals.
struct Patch {
    Vector points[GRID_VERTICES];
    Vector normals[GRID_VERTICES];
};

Patch make_patch() {
    Patch p;
    for (int j = 0; j < GRID_SIDE; ++j)
        for (int i = 0; i < GRID_SIDE; ++i) {
            float u = static_cast<float>(i) / (GRID_SIDE - 1), v = static_cast<float>(j) / (GRID_SIDE - 1);
            int k = j * GRID_SIDE + i;
            p.points[k] = Vector{-1.5f + 3.0f * u, 0.5f + 2.0f * v, 0.2f * std::sin(6.0f * u), 1.0f};
            Vector n = {-1.2f * std::cos(6.0f * u), 0.3f * (v - 0.5f), 1.0f, 0.0f};
            vector_normalize(n);
            p.normals[k] = n;
        }
    return p;
}

// transform_vertex with its clip code, then shade_vertex: the per-vertex work
// of the tessellators.
void BM_TransformAndShade(benchmark::State& state) {
    set_start_frame(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    static Patch patch = make_patch();
    static ScreenVertex grid[GRID_VERTICES];
    for (auto _ : state) {
        set_vertex_transform(frame_transform);
        begin_vertex_batch();
        for (int k = 0; k < GRID_VERTICES; ++k) {
            transform_vertex(grid[k], patch.points[k]);
            shade_vertex(grid[k], patch.normals[k]);
        }
        end_vertex_batch();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * GRID_VERTICES);
}
BENCHMARK(BM_TransformAndShade)->ArgNames({"specular", "env"})->Args({1, 1})->Args({0, 0});

// Triangles straddling the bounds, as mesh emission hands them over: across
// a screen edge, across a corner, and through the eye plane.
std::vector<ScreenVertex> make_straddling_triangles() {
    set_start_frame(1, 1);
    const Vector corners[][3] = {
        {{0.5f, 1.0f, 1.0f, 1}, {0.9f, 1.0f, 1.1f, 1}, {0.6f, 1.2f, 0.8f, 1}},    // right edge
        {{-0.6f, 1.0f, 1.2f, 1}, {-0.2f, 1.0f, 1.6f, 1}, {-0.4f, 0.9f, 1.5f, 1}}, // top-left corner
        {{-0.1f, 0.5f, 0.9f, 1}, {0.1f, 0.5f, 0.9f, 1}, {0.0f, -0.3f, 1.0f, 1}},  // one behind the eye
        {{0.0f, 0.6f, 1.0f, 1}, {0.3f, -0.4f, 1.0f, 1}, {-0.3f, -0.4f, 1.0f, 1}}, // two behind the eye
        {{-0.3f, 1.0f, 0.5f, 1}, {0.3f, 1.0f, 0.5f, 1}, {0.0f, 1.5f, 0.2f, 1}},   // bottom edge
    };
    std::vector<ScreenVertex> vertices;
    set_vertex_transform(frame_transform);
    for (const auto& t : corners) {
        for (const Vector& c : t) {
            ScreenVertex v{};
            begin_vertex_batch();
            transform_vertex(v, c);
            end_vertex_batch();
            shade_vertex(v, Vector{0, 0, 1, 0});
            v.s0 = 10.0f * v.oow;
            v.t0 = 20.0f * v.oow;
            vertices.push_back(v);
        }
    }
    return vertices;
}

void BM_DrawClippedTriangle(benchmark::State& state) {
    static const std::vector<ScreenVertex> vertices = make_straddling_triangles();
    const size_t triangles = vertices.size() / 3;
    int64_t drawn = 0;
    for (auto _ : state) {
        for (size_t t = 0; t < triangles; ++t)
            drawn += draw_clipped_triangle(vertices[3 * t], vertices[3 * t + 1], vertices[3 * t + 2]);
    }
    benchmark::DoNotOptimize(drawn);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles));
}
BENCHMARK(BM_DrawClippedTriangle);

}  // namespace

BENCHMARK_MAIN();
