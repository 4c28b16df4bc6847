#include "texture/surface_textures.h"

#include "device/device_info.h"
#include "texture/texture_cache.h"
#include "texture/texture_image.h"

void select_surface_textures() {
    select_texture(texture_cache(0), &base_texture);
    // Unit 1 holds the environment map whether or not environment mapping is
    // on: the patches decide per frame whether unit 1's texel is used.
    if (texture_unit_count() >= 2) select_texture(texture_cache(1), &environment_texture);
}
