// Loading and releasing what the surfaces are drawn from: the surface file
// and the surfaces' textures.
#pragma once

#include <cstdint>

// The surfaces, read at start-up and by L, written by S.
constexpr char SURFACE_FILE_PATH[] = "data/ripla.txt";

// Drops the picked point, loads the textures and the surface file and places
// the textures; the meshes are read as B-splines. 1 on success; 0 otherwise,
// with every texel loaded so far freed.
int32_t init_surface();
// Releases the surfaces and the two textures from their caches.
void free_surface();
