// What the .bpt and OBJ readers hand over: the file's control point lines
// and the meshes that index them, before the set of surfaces is built from
// them (surface_import.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "surface/surface_readers.h"

struct ImportedPoint {
    int32_t line;        // 1-based
    int64_t begin, end;  // byte span of x, y and z on the line
    double x, y, z;      // as written in the file
};

struct ImportedMesh {
    int32_t columns, rows;  // Bezier: 3k + 1 each; B-spline: 4 or more each
    int32_t bezier;         // 1 Bezier patches, 0 a uniform cubic B-spline
    int32_t line;           // where the mesh was declared, for errors
    size_t first;           // its columns x rows point indices start here in mesh_points
};

struct ImportedFile {
    std::vector<ImportedPoint> points;
    std::vector<ImportedMesh> meshes;
    std::vector<int32_t> mesh_points;  // indices into points, row-major per mesh
    int32_t face_lines;                // polygon faces passed over
};

// 1 when the whole text was read; 0 with *error filled. Neither touches the
// process-wide set.
int read_bpt_file(ImportedFile* file, SurfaceLoadError* error, const char* text, size_t size);
int read_obj_file(ImportedFile* file, SurfaceLoadError* error, const char* text, size_t size);
