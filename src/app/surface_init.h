// Loading and releasing what the surfaces are drawn with: the two textures,
// the surface file, and the textures' places in the units' memories.
#pragma once

#include <cstdint>

// Loads data/tex.tga, data/env.tga and data/ripla.txt and places the
// textures (the environment map only on a device with two or more units).
// 1 on success; 0 otherwise, with every texel loaded so far freed.
int32_t init_surface();
// Releases the surfaces and the two textures from their caches.
void free_surface();
// Downloads the two textures again after the display has been reopened.
void refresh_textures();
