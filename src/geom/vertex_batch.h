// The vertex batch: points in surface coordinates through the batch matrix
// to screen coordinates, with the divide by w and a clip code per vertex.
// Use: set_vertex_transform, begin_vertex_batch, transform_vertex for each
// vertex, end_vertex_batch. Batches do not nest; the matrix stays loaded
// until the next set_vertex_transform.
#pragma once

#include "geom/matrix.h"
#include "geom/screen_vertex.h"
#include "geom/viewport.h"

struct VertexBatch {
    Matrix matrix;           // surface coordinates to homogeneous screen coordinates
    ScreenVertex* previous;  // last vertex transformed, its code still to write; none at start
};

// Written only by the functions below.
extern VertexBatch vertex_batch;

void set_vertex_transform(const Matrix& m);
void begin_vertex_batch();
void end_vertex_batch();

// Writes x, y, z, oow and w of out (p.w is not read), and the clip code of
// the previous vertex of the batch: each code is computed one call late,
// while this vertex's division is under way. out must stay where it is until
// the next transform_vertex or end_vertex_batch. The other fields are the
// caller's.
inline ScreenVertex& transform_vertex(ScreenVertex& out, const Vector& p) {
    const float* e = vertex_batch.matrix.m;
    float x = e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3];
    float y = e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7];
    float z = e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11];
    float w = e[12] * p.x + e[13] * p.y + e[14] * p.z + e[15];
    float q = 1.0f / w;
    if (ScreenVertex* v = vertex_batch.previous)
        v->outcode = compute_outcode(*v);
    vertex_batch.previous = &out;
    out.w = w;
    out.oow = q;
    out.x = x * q;
    out.y = y * q;
    out.z = z * q;
    return out;
}
