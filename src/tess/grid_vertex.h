// What both tessellators do with each grid vertex once its position and
// normal are known: project it, light it, give it its texture coordinates
// and, on request, draw its normal.
#pragma once

#include "app/view_settings.h"
#include "geom/shading.h"
#include "geom/vertex_batch.h"
#include "tess/vertex_normal.h"

// p in surface coordinates, n its unit normal; sc and tc the unit-0 texture
// coordinates before the division. Inside a vertex batch; vertex stays where
// it is until the batch has moved on.
inline void finish_grid_vertex(ScreenVertex& vertex, const Vector& p, const Vector& n, float sc,
                               float tc) {
    transform_vertex(vertex, p);
    shade_vertex(vertex, n);
    vertex.s0 = sc * vertex.oow;
    vertex.t0 = tc * vertex.oow;
    if (view_settings.draw_normals)
        draw_vertex_normal(vertex, p, n);
}
