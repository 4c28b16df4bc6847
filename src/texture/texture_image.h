// A texture as the program keeps it: the library's texture description
// (first five fields, passed to the library as they stand) plus where the
// texels live in each unit's texture memory.
#pragma once

#include <cstdint>

struct TextureImage;

constexpr int32_t TEXTURE_UNIT_SLOTS = 2;
constexpr uint32_t NOT_RESIDENT_ADDRESS = 0xFFFFFFFFu;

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
    uint16_t* data;          // all mip levels, largest first; owned
    uint32_t mem_size;       // bytes of texture memory the chain needs
    TextureResidency residency[TEXTURE_UNIT_SLOTS];
};
