// A vertex's normal drawn as a short white line from the vertex.
#pragma once

#include "geom/screen_vertex.h"
#include "geom/vector.h"

// Length of a drawn normal, surface units.
constexpr float NORMAL_DISPLAY_LENGTH = 0.25f;

// vertex: the grid vertex just transformed; p its position in surface
// coordinates; n its unit normal. Inside the tessellator's vertex batch: the
// tip is transformed in it too. Not counted as a triangle.
void draw_vertex_normal(const ScreenVertex& vertex, const Vector& p, const Vector& n);
