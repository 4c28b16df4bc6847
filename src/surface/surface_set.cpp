/*
 * Owns the shown set of surfaces as the globals surfaces and surface_count, frees it, and gives
 * each surface its control normals and patch records. surface_set_generation changes on every
 * release, so a cache built from an older set can tell that it is stale.
 */
#include <cstdlib>

#include "surface/control_normals.h"
#include "surface/patch.h"
#include "surface/surface.h"

Surface* surfaces = nullptr;
int32_t surface_count = 0;
uint32_t surface_set_generation = 0;

void release_surface_set(SurfaceSet& set) {
    // Records of a load that failed half-way are zeroed past what was read,
    // and free ignores a null block.
    for (int32_t i = 0; i < set.count; ++i) {
        std::free(set.surfaces[i].control_points);
        std::free(set.surfaces[i].control_normals);
        std::free(set.surfaces[i].patches);
    }
    std::free(set.surfaces);
    set = {nullptr, 0};
}

void release_surfaces() {
    SurfaceSet set = {surfaces, surface_count};
    release_surface_set(set);
    surfaces = nullptr;
    surface_count = 0;
    // Caches keyed on the generation, such as the edge links, rebuild on their next use.
    ++surface_set_generation;
}

int set_up_surface(Surface& surface) {
    const size_t point_count = (size_t)surface.columns * (size_t)surface.rows;
    surface.control_normals = (Vector*)std::calloc(point_count, sizeof(Vector));
    if (surface.control_normals == nullptr) return 0;
    compute_control_normals(surface);

    if (surface.columns < 4 || surface.rows < 4) return 1;  // no patch position
    // One patch per 4 x 4 window of points: a 6 x 5 mesh has 3 x 2 = 6.
    const size_t patch_count = (size_t)(surface.columns - 3) * (size_t)(surface.rows - 3);
    surface.patches = (Patch*)std::calloc(patch_count, sizeof(Patch));
    if (surface.patches == nullptr) return 0;
    for (size_t k = 0; k < patch_count; ++k) {
        // Every patch reads the surface's own arrays with the mesh's row stride; calloc leaves its
        // other fields zero.
        surface.patches[k].control_points = surface.control_points;
        surface.patches[k].control_normals = surface.control_normals;
        surface.patches[k].stride = surface.columns;
    }
    return 1;
}
