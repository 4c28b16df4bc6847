/*
 * Holds the device facts in device_info and the start steps both generations share. The unit count
 * bounds every loop over the caches, so it must be set before create_texture_caches.
 * device_shutdown frees what those steps made and ends the library.
 */
#include "device/device_info.h"

#include <new>

#include "platform/rast/rast.h"
#include "texture/texture_cache.h"

DeviceInfo device_info;

int set_texture_unit_count(int32_t reported_units) {
    // The rest of the program needs a cache for unit 0 and knows only units 0 and 1.
    if (reported_units < 1) return 0;
    // A report above TEXTURE_UNIT_SLOTS is cut down to it, so caches[] is never indexed past its
    // end.
    device_info.texture_units = reported_units > TEXTURE_UNIT_SLOTS ? TEXTURE_UNIT_SLOTS : reported_units;
    return 1;
}

int create_texture_caches() {
    for (int32_t i = 0; i < device_info.texture_units; ++i) {
        TextureCache* cache = new (std::nothrow) TextureCache{};
        // Caches made before the failure stay in their slots; device_shutdown, which each failing
        // start runs, frees them.
        if (!cache) return 0;
        cache->unit = i;
        device_info.caches[i] = cache;
    }
    return 1;
}

void device_shutdown() {
#if RIPLA_GEN == 3
    ::operator delete(device_info.state_buffer);
    device_info.state_buffer = nullptr;
#endif
    for (int32_t i = 0; i < device_info.texture_units && i < TEXTURE_UNIT_SLOTS; ++i) {
        TextureCache* cache = device_info.caches[i];
        if (!cache) continue;
        // The textures' residency entries are left as they are.
        cache->gap_count = 0;
        cache->first = nullptr;
        cache->last = nullptr;
        delete cache;
        device_info.caches[i] = nullptr;
    }
    rastShutdown();
}

int32_t texture_unit_count() { return device_info.texture_units; }

int32_t color_buffer_count() { return device_info.color_buffers; }

TextureCache* texture_cache(int32_t unit) {
    // A unit outside the slots gives none.
    if (unit < 0 || unit >= TEXTURE_UNIT_SLOTS) return nullptr;
    return device_info.caches[unit];
}
