// A closed barrel of Bezier patches standing on the z axis, kept as separate
// surfaces the way a patch file leaves them: two rings of four patches
// stacked on one shared circle (the upper ring runs the other way round, in
// both directions, so it faces out too and its shared edges run against the
// lower's), each ring closing on itself at a seam, and a bottom cap of four
// patches meeting at a pole. Every coincident point is computed the same way,
// so it is the same float.
#pragma once

#include <cstdint>
#include <vector>

#include "surface/surface.h"

struct MeshPoints {
    int32_t columns;
    int32_t rows;
    std::vector<ControlPoint> points;  // row-major
};

enum BarrelPart : int32_t { BARREL_LOWER = 0, BARREL_UPPER = 1, BARREL_CAP = 2 };

// Axis through (0, centre_y), height centred on z = 1 (the start eye's
// height in surface coordinates); the seams at seam_degrees from +x.
std::vector<MeshPoints> make_barrel(float centre_y, float seam_degrees);

// A torus-like ring of rows x 7 control points whose last three columns
// repeat its first three: closed in the B-spline reading.
MeshPoints make_periodic_ring(float centre_y);

// Replaces the set `surfaces` with copies of meshes (control normals and
// patch records as the reader makes them); release_surfaces frees it.
void install_surface_set(const std::vector<MeshPoints>& meshes);
