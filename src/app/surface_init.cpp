#include "app/surface_init.h"

#include "app/view_settings.h"
#include "device/device_info.h"
#include "surface/surface.h"
#include "texture/texture_cache.h"
#include "texture/texture_image.h"

static const char BASE_TEXTURE_PATH[] = "data/tex.tga";
static const char ENVIRONMENT_TEXTURE_PATH[] = "data/env.tga";
static const char SURFACE_FILE_PATH[] = "data/ripla.txt";

constexpr int32_t TEXTURE_EXTRA_LEVELS = 4;
constexpr uint8_t BASE_TEXTURE_ALPHA = 0;
constexpr uint8_t ENVIRONMENT_TEXTURE_ALPHA = 127;

int32_t init_surface() {
    input_state.selected_point = nullptr;
    release_surfaces();
    if (!load_tga_texture(BASE_TEXTURE_PATH, &base_texture, TEXTURE_FORMAT_RGB_565,
                          BASE_TEXTURE_ALPHA, TEXTURE_EXTRA_LEVELS))
        return 0;
    if (!load_tga_texture(ENVIRONMENT_TEXTURE_PATH, &environment_texture,
                          TEXTURE_FORMAT_ARGB_4444, ENVIRONMENT_TEXTURE_ALPHA,
                          TEXTURE_EXTRA_LEVELS)) {
        free_texture_texels(&base_texture);
        return 0;
    }
    if (!load_surface_file(SURFACE_FILE_PATH)) {
        free_texture_texels(&base_texture);
        free_texture_texels(&environment_texture);
        return 0;
    }
    place_texture(texture_cache(0), &base_texture);
    // With one unit the environment map is loaded but never placed.
    if (texture_unit_count() >= 2) place_texture(texture_cache(1), &environment_texture);
    view_settings.bspline = 1;
    return 1;
}

void free_surface() {
    release_surfaces();
    release_texture(texture_cache(0), &base_texture);
    if (texture_unit_count() >= 2) release_texture(texture_cache(1), &environment_texture);
}

void refresh_textures() {
    refresh_texture(texture_cache(0), &base_texture);
    if (texture_unit_count() >= 2) refresh_texture(texture_cache(1), &environment_texture);
}
