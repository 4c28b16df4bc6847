// Drawing of a tessellated patch grid: triangles, or their outlines in
// wireframe mode, accepted, rejected or clipped by the vertices' clip codes.
#pragma once

#include <cstdint>

struct Patch;

// Draws the cells of patch_grid for the patch's n; returns the triangles
// drawn (in wireframe mode, the triangles whose outlines were drawn).
int32_t emit_patch_mesh(const Patch& patch);
