#include "geom/vertex_batch.h"

#include <cassert>
#include <cfloat>

// The batch's arithmetic must be single precision. With SSE (and any target
// that evaluates float expressions in float) it already is, and the rounding
// mode is never changed, so there is no floating-point control word to save,
// switch or restore around a batch.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be evaluated in single precision");

VertexBatch vertex_batch;

void set_vertex_transform(const Matrix& m) {
    matrix_copy(vertex_batch.matrix, m);
}

void begin_vertex_batch() {
    // A batch still open would lose its last vertex's clip code.
    assert(vertex_batch.previous == nullptr && "vertex batches do not nest");
    vertex_batch.previous = nullptr;
}

void end_vertex_batch() {
    if (ScreenVertex* v = vertex_batch.previous)
        v->outcode = compute_outcode(*v);
    vertex_batch.previous = nullptr;
}
