// The surfaces' two textures: the base texture (data/tex.tga) on unit 0 and,
// on a device with two or more units, the environment map (data/env.tga) on
// unit 1. With one unit the environment map is loaded but never placed.
#pragma once

#include <cstdint>

struct TextureCache;

// Reads both files; 1 on success, 0 with no texels held.
int load_surface_textures();
// Frees both textures' texels when they were loaded but never placed.
void free_surface_texture_texels();
// The calls below take the device's cache of each unit (caches[i] for unit
// i) and its number of units, 1 or 2.
// Places both in their units' memories.
void place_surface_textures(TextureCache* const* caches, int32_t texture_units);
// Releases both from their caches.
void release_surface_textures(TextureCache* const* caches, int32_t texture_units);
// Downloads both again after the display has been reopened.
void refresh_surface_textures(TextureCache* const* caches, int32_t texture_units);
// Makes both the units' texture sources for a frame.
void select_surface_textures(TextureCache* const* caches, int32_t texture_units);
