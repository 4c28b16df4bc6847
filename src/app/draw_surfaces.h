// The frame's surfaces: wave step, texture sources and every surface through
// the patch driver.
#pragma once

#include <cstdint>

// Texture rectangle that each surface spans.
constexpr float SURFACE_TEXTURE_SPAN = 1024.0f;

// Draws every surface; returns the triangles drawn this frame.
int32_t draw_surfaces();
