// Unit normals of a control mesh, estimated from each point's four grid
// neighbours.
#pragma once

struct Surface;

// Fills surface.control_normals from its control points (x, y, z only).
// A mesh with fewer than MIN_MESH_SIZE columns or rows is left untouched.
void compute_control_normals(Surface& surface);
