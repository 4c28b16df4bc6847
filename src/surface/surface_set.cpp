#include <cstdlib>

#include "surface/surface.h"
#include "tess/patch.h"

Surface* surfaces = nullptr;
int32_t surface_count = 0;

void release_surfaces() {
    // Records of a load that failed half-way are zeroed past what was read,
    // and free ignores a null block.
    for (int32_t i = 0; i < surface_count; ++i) {
        std::free(surfaces[i].control_points);
        std::free(surfaces[i].control_normals);
        std::free(surfaces[i].patches);
    }
    std::free(surfaces);
    surfaces = nullptr;
    surface_count = 0;
}
