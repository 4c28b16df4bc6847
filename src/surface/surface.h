// The control meshes: the process-wide set of surfaces, read from and
// written to the surface file. Written by the reader (start-up and the
// reload key) and, for the first surface's z, by the wave animation; read by
// the patch driver, picking and the writer.
#pragma once

#include <cstdint>

#include "geom/vector.h"

struct Patch;

// Fewest columns and rows a mesh may have: a control normal needs a
// neighbour on each axis. Smaller sizes fail the load.
constexpr int32_t MIN_MESH_SIZE = 2;

struct ControlPoint {
    float x, y, z, w;  // w is 1.0 for every point read from the file
};

struct Surface {
    int32_t columns;                // control points per row
    int32_t rows;
    ControlPoint* control_points;   // columns x rows, row-major; owned
    Vector* control_normals;        // columns x rows unit normals, w = 0; owned
    Patch* patches;                 // (columns - 3) x (rows - 3) records, or none; owned
};

extern Surface* surfaces;   // surface_count records in file order, or none
extern int32_t surface_count;
// Changes whenever the set is released (and so before any new set is put in
// its place), so what is worked out once per set knows when to work it out
// again.
extern uint32_t surface_set_generation;

// 1 when the file was read completely and has replaced the set; 0 otherwise,
// with the set untouched or empty (see the reader).
int load_surface_file(const char* path);
// 1 when the file now holds the whole set; 0 otherwise, with the file's old
// content kept whole and *error_number set to the errno that explains it (a
// file the user may not write is refused).
int save_surface_file(const char* path, int* error_number);
// Frees every surface's arrays and the set's array; the set is empty after.
void release_surfaces();

// A set of surfaces built aside, before it replaces the process-wide one.
struct SurfaceSet {
    Surface* surfaces;  // count records, or none; owned
    int32_t count;
};
void release_surface_set(SurfaceSet& set);
// Computes the control normals of a surface whose points are in place and
// gives it its patch records. 0 when memory runs out (the surface then owns
// whatever was allocated).
int set_up_surface(Surface& surface);
