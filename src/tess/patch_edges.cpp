/*
 * Keeps a patch's four grid boundaries in the Patch for gap filling, since the next patch
 * overwrites patch_grid.
 */
#include "tess/patch_edges.h"

#include "tess/patch.h"
#include "tess/patch_grid.h"

void store_patch_edges(Patch& patch) {
    const int32_t n = patch.subdivisions;
    const int32_t row = n + 1;  // grid elements per step in u
    // This is the start of the u = 1 boundary: for n = 4 it is element 4 x 5 = 20.
    const ScreenVertex* last_u = patch_grid + n * row;
    for (int32_t k = 0; k <= n; ++k) {
        copy_edge_vertex(patch.edge_u0[k], patch_grid[k]);
        copy_edge_vertex(patch.edge_u1[k], last_u[k]);
        copy_edge_vertex(patch.edge_v0[k], patch_grid[k * row]);
        copy_edge_vertex(patch.edge_v1[k], patch_grid[k * row + n]);
    }
}
