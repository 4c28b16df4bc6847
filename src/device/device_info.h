// The device facts the rest of the program asks for: texture units, colour
// buffers, the texture cache of each unit and the window's input handler.
// Written by device start-up and shut-down (and set_input_handler) only.
#pragma once

#include <cstdint>

struct OsWindow;
struct TextureCache;

typedef intptr_t (*InputHandler)(OsWindow* window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam);

// Cache slots; units beyond the second are ignored.
constexpr int32_t CACHE_SLOTS = 2;

struct DeviceInfo {
    TextureCache* caches[CACHE_SLOTS];  // slot i: cache of unit i, or none
    int32_t color_buffers;              // 3, or 2 on boards that can't triple-buffer
    int32_t texture_units;              // 1 or 2
    InputHandler input_handler;         // none until the shell sets it
#if RIPLA_GEN == 3
    void* state_buffer;                 // one saved copy of the library state
#endif
};

extern DeviceInfo device_info;

// 1 when the library runs, the texture units are known and every cache exists;
// 0 with the library ended and nothing held.
int device_start();
// Frees the caches (and the saved-state buffer) and ends the library.
void device_shutdown();
// Opens the first entry of 1024x768, 800x600, 640x480 (from 800x600 on a
// one-unit device) that the board accepts; 1 on success.
int open_display_fallback(int32_t* resolution_code, int32_t* width, int32_t* height);
int32_t texture_unit_count();
int32_t color_buffer_count();
TextureCache* texture_cache(int32_t unit);

// Device start steps shared by both generations.
// Sets texture_units from a reported count (extra units ignored); 0 when none.
int set_texture_unit_count(int32_t reported_units);
// Creates an empty cache per texture unit; 0 when one cannot be made.
int create_texture_caches();
