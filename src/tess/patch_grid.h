// The grid of one patch's projected vertices, which both tessellators fill:
// what they do with each vertex once its position and normal are known, the
// copies of the grid's boundaries that gap filling reads, and the drawing of
// its cells. Vertex (i, j), at u = i / n and v = j / n, is element
// i x (n + 1) + j.
#pragma once

#include <cstdint>

#include "geom/screen_vertex.h"
#include "geom/shading.h"
#include "geom/vector.h"
#include "geom/vertex_batch.h"
#include "settings/view_settings.h"
#include "surface/patch.h"

constexpr int32_t PATCH_GRID_SIZE = EDGE_LENGTH * EDGE_LENGTH;

// Rewritten from element 0 by every patch; one patch at a time.
extern ScreenVertex patch_grid[PATCH_GRID_SIZE];

// Length of a drawn normal, surface units.
constexpr float NORMAL_DISPLAY_LENGTH = 0.25f;

// Draws a vertex's normal as a short white line from the vertex. vertex: the
// grid vertex just transformed; p its position in surface coordinates; n its
// unit normal. Inside the tessellator's vertex batch: the tip is transformed
// in it too. Not counted as a triangle.
void draw_vertex_normal(const ScreenVertex& vertex, const Vector& p, const Vector& n);

// Projects, lights and textures a grid vertex and, on request, draws its
// normal. p in surface coordinates, n its unit normal; sc and tc the unit-0
// texture coordinates before the division. Inside a vertex batch; vertex
// stays where it is until the batch has moved on.
inline void finish_grid_vertex(ScreenVertex& vertex, const Vector& p, const Vector& n, float sc,
                               float tc) {
    transform_vertex(vertex, p);
    shade_vertex(vertex, n);
    vertex.s0 = sc * vertex.oow;
    vertex.t0 = tc * vertex.oow;
    if (view_settings.draw_normals)
        draw_vertex_normal(vertex, p, n);
}

// Copies the grid's four boundaries into the Patch, whole records (library
// fields, w and outcode): for k = 0..n, edge_u0[k] = grid (0, k), edge_u1[k]
// = grid (n, k), edge_v0[k] = grid (k, 0), edge_v1[k] = grid (k, n).
// Elements past n keep what they held. Call after the grid's batch has ended.
void store_patch_edges(Patch& patch);

// Draws the cells of patch_grid for the patch's n, as triangles or, in
// wireframe mode, their outlines, accepted, rejected or clipped by the
// vertices' clip codes; returns the triangles drawn (in wireframe mode, the
// triangles whose outlines were drawn).
int32_t emit_patch_mesh(const Patch& patch);
