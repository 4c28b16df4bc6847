// The device facts the rest of the program asks for: texture units, colour
// buffers and the texture cache of each unit. Written by device start-up and
// shut-down only.
#pragma once

#include <cstdint>

#include "texture/texture_image.h"

struct TextureCache;

struct DeviceInfo {
    TextureCache* caches[TEXTURE_UNIT_SLOTS];  // slot i: cache of unit i, or none
    int32_t color_buffers;                     // 3, or 2 on boards that can't triple-buffer
    int32_t texture_units;                     // 1 or 2; units beyond the slots are ignored
#if RIPLA_GEN == 3
    void* state_buffer;                        // one saved copy of the library state
#endif
};

extern DeviceInfo device_info;

// 1 when the library runs, the texture units are known and every cache exists;
// 0 with the library ended and nothing held.
int device_start();
// Frees the caches (and the saved-state buffer) and ends the library.
void device_shutdown();
int32_t texture_unit_count();
int32_t color_buffer_count();
TextureCache* texture_cache(int32_t unit);

// Device start steps shared by both generations.
// Sets texture_units from a reported count (extra units ignored); 0 when none.
int set_texture_unit_count(int32_t reported_units);
// Creates an empty cache per texture unit; 0 when one cannot be made.
int create_texture_caches();
