// Bezier patches that share edges, joined into larger meshes so the patch
// driver fills the cracks between them as it does inside one mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "surface/surface.h"

// One bicubic patch: 16 point numbers, row by row; points[k] is its position.
struct JoinPatch {
    int32_t points[16];
};

// A rectangle of patches: patch_columns x patch_rows cells, row by row, each
// a patch number and how many quarter turns it was turned to line up (a turn
// keeps the side it faces; a mirror image would not, and is never used).
struct JoinedMesh {
    int32_t patch_columns, patch_rows;
    std::vector<int32_t> patches;
    std::vector<int32_t> turns;
};

// Two patches join along an edge when its four points are equal (exactly, as
// read), in the order that keeps both facing the same side, and the edge is
// not collapsed to one point (a pole joins nothing). Every patch ends up in
// exactly one mesh; the meshes come in the order of their first patch.
void join_patches(std::vector<JoinedMesh>* meshes, const std::vector<JoinPatch>& patches,
                  const std::vector<ControlPoint>& points);

// The point number at row i, column j of patch `patch` turned `turns` times.
int32_t turned_point(const JoinPatch& patch, int32_t turns, int32_t i, int32_t j);
