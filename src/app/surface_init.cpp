/*
 * Loads or releases the shipped surfaces together with their textures.
 */
#include "app/surface_init.h"

#include "app/input_state.h"
#include "device/device_info.h"
#include "settings/view_settings.h"
#include "surface/surface.h"
#include "texture/surface_textures.h"

int32_t init_surface() {
    // Cleared before the release so that it never points into freed surfaces.
    input_state.selected_point = nullptr;
    release_surfaces();
    if (!load_surface_textures()) return 0;
    // The textures are loaded before the file, so a failed file read must free their texels again.
    if (!load_surface_file(SURFACE_FILE_PATH)) {
        free_surface_texture_texels();
        return 0;
    }
    place_surface_textures(device_info.caches, texture_unit_count());
    view_settings.bspline = 1;
    return 1;
}

void free_surface() {
    release_surfaces();
    release_surface_textures(device_info.caches, texture_unit_count());
}
