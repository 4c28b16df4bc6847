#include "texture/texture_image.h"

#include <cstdlib>
#include <cstring>

TextureImage base_texture;
TextureImage environment_texture;
TextureImage font_texture;

void reset_texture_image(TextureImage* texture) {
    std::memset(texture, 0, sizeof *texture);
    for (TextureResidency& entry : texture->residency) entry.start_address = NOT_RESIDENT_ADDRESS;
}

uint16_t* allocate_texels(uint32_t count) {
    return static_cast<uint16_t*>(std::malloc(size_t(count) * sizeof(uint16_t)));
}

void free_texture_texels(TextureImage* texture) {
    if (texture->owns_data) std::free(texture->data);
    texture->data = nullptr;
    texture->owns_data = 0;
}

namespace {

// Puts the three records in the empty state before start-up and again at
// exit. The font's texels belong to the console and are not freed here.
struct StaticTextures {
    StaticTextures() {
        reset_texture_image(&base_texture);
        reset_texture_image(&environment_texture);
        reset_texture_image(&font_texture);
    }
    ~StaticTextures() {
        // A one-unit device never releases the environment map from a cache.
        free_texture_texels(&base_texture);
        free_texture_texels(&environment_texture);
        reset_texture_image(&base_texture);
        reset_texture_image(&environment_texture);
        reset_texture_image(&font_texture);
    }
};
const StaticTextures static_textures;

}  // namespace
