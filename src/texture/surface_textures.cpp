/*
 * Loads, places, releases, refreshes and selects the surfaces' base texture and environment map
 * together, each through the texture cache of its unit. Loading must come first. The cache calls
 * then index caches by unit and touch the environment map only when the device has a second unit.
 */
#include "texture/surface_textures.h"

#include <cstdint>

#include "texture/texture_cache.h"
#include "texture/texture_image.h"

static const char BASE_TEXTURE_PATH[] = "data/tex.tga";
static const char ENVIRONMENT_TEXTURE_PATH[] = "data/env.tga";

constexpr int32_t TEXTURE_EXTRA_LEVELS = 4;
constexpr uint8_t BASE_TEXTURE_ALPHA = 0;
constexpr uint8_t ENVIRONMENT_TEXTURE_ALPHA = 127;

int load_surface_textures() {
    // Each file is loaded with four levels below its base level.
    if (!load_tga_texture(BASE_TEXTURE_PATH, &base_texture, TEXTURE_FORMAT_RGB_565,
                          BASE_TEXTURE_ALPHA, TEXTURE_EXTRA_LEVELS))
        return 0;
    if (!load_tga_texture(ENVIRONMENT_TEXTURE_PATH, &environment_texture,
                          TEXTURE_FORMAT_ARGB_4444, ENVIRONMENT_TEXTURE_ALPHA,
                          TEXTURE_EXTRA_LEVELS)) {
        // The environment map failed, so the base texture's texels are freed too, leaving nothing
        // held when 0 is returned.
        free_texture_texels(&base_texture);
        return 0;
    }
    return 1;
}

void free_surface_texture_texels() {
    free_texture_texels(&base_texture);
    free_texture_texels(&environment_texture);
}

void place_surface_textures(TextureCache* const* caches, int32_t texture_units) {
    place_texture(caches[0], &base_texture);
    // With a single unit caches[1] is never read.
    if (texture_units >= 2) place_texture(caches[1], &environment_texture);
}

void release_surface_textures(TextureCache* const* caches, int32_t texture_units) {
    release_texture(caches[0], &base_texture);
    if (texture_units >= 2) release_texture(caches[1], &environment_texture);
}

void refresh_surface_textures(TextureCache* const* caches, int32_t texture_units) {
    refresh_texture(caches[0], &base_texture);
    if (texture_units >= 2) refresh_texture(caches[1], &environment_texture);
}

void select_surface_textures(TextureCache* const* caches, int32_t texture_units) {
    select_texture(caches[0], &base_texture);
    // Unit 1 holds the environment map whether or not environment mapping is
    // on: the patches decide per frame whether unit 1's texel is used.
    if (texture_units >= 2) select_texture(caches[1], &environment_texture);
}
