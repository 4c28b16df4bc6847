// A texture as the program keeps it: the library's texture description
// (first five fields, in the library's order) plus where the texels live in
// each unit's texture memory.
#pragma once

#include <cstdint>

struct TextureImage;

// Texture units the program draws with; a board's further units are ignored.
constexpr int32_t TEXTURE_UNIT_SLOTS = 2;
constexpr uint32_t NOT_RESIDENT_ADDRESS = 0xFFFFFFFFu;

// Texel format codes the reader builds.
enum : int32_t {
    TEXTURE_FORMAT_RGB_565 = 10,
    TEXTURE_FORMAT_ARGB_4444 = 12,
    TEXTURE_FORMAT_ALPHA_INTENSITY_88 = 13,
};

struct TextureResidency {
    uint32_t start_address;  // 0xFFFFFFFF when not resident
    int32_t resident;
    uint32_t last_used;      // millisecond clock
    TextureImage* prev;      // neighbours in the unit's address-ordered list
    TextureImage* next;
};

struct TextureImage {
    int32_t small_lod;
    int32_t large_lod;
    int32_t aspect;
    int32_t format;
    uint16_t* data;          // all mip levels, largest first, row by row
    int32_t owns_data;       // 1: data came from allocate_texels and goes with the record;
                             // 0: borrowed (the font's static bitmap), never freed
    uint32_t mem_size;       // bytes of texture memory the chain needs
    TextureResidency residency[TEXTURE_UNIT_SLOTS];
};

// Every field zero and no texels; both residency entries not resident.
// Does not free: the caller owns whatever data pointed to.
void reset_texture_image(TextureImage* texture);

// Reads an uncompressed TGA file into a mip chain of extra_levels further
// levels in the format code asked for (10, 12 or 13; anything else is 10).
// alpha is given to every texel of 8-, 16- and 24-bit images. 1 on success
// (description and data set, residency and mem_size left as they were); 0 on
// failure, the record untouched.
int load_tga_texture(const char* path, TextureImage* texture, int32_t format, uint8_t alpha,
                     uint8_t extra_levels);

// Texels of the reader's chains: allocate_texels gives count texels or none;
// free_texture_texels frees a record's data when the record owns it, and
// clears it either way.
uint16_t* allocate_texels(uint32_t count);
void free_texture_texels(TextureImage* texture);

// The program's three textures; empty before start-up and again at exit
// (the exit also frees texels the two loaded textures still hold).
extern TextureImage base_texture;         // data/tex.tga on unit 0
extern TextureImage environment_texture;  // data/env.tga on unit 1
extern TextureImage font_texture;         // the console's font on unit 0
