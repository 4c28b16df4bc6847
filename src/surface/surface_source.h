// The file the set of surfaces was opened from, in whichever format it came:
// Ripla's own surface file, a .bpt patch file or an OBJ file with free-form
// surfaces. Opening builds the whole new set before anything is replaced;
// saving writes the set back in that file's own format.
#pragma once

#include <cstddef>
#include <cstdint>

enum SurfaceFormat : int32_t { SURFACE_FORMAT_RIPLA = 0, SURFACE_FORMAT_BPT = 1, SURFACE_FORMAT_OBJ = 2 };

constexpr int32_t SURFACE_PATH_SIZE = 4096;
constexpr int32_t SURFACE_MESSAGE_SIZE = 256;

struct SurfaceLoadError {
    int32_t line;          // 1-based line the reader refused, 0 when not about a line
    int32_t error_number;  // errno when the file could not be opened or read, else 0
    char message[SURFACE_MESSAGE_SIZE];  // what was expected or wrong
};

// Where a control point of an imported file came from: the byte span of its
// x, y and z on one line. A joined mesh point has one link per line it was
// read from.
struct PointLine {
    int64_t begin;  // offset of the first character of x
    int64_t end;    // offset just past the last character of z
};
struct PointLink {
    int32_t surface;
    int32_t point;  // row-major index in the surface's mesh
    int32_t line;   // index into SurfaceSource::point_lines
    float x, y, z;  // the point as it was read, after the scale
};

// A B-spline surface of a file that also has Bezier surfaces is shown as the
// Bezier mesh that draws the same shape; its B-spline points are kept here
// so a save can carry a moved Bezier point back to them.
struct ConvertedSurface {
    int32_t surface;
    int32_t columns, rows;     // of the B-spline mesh in the file
    int32_t* lines;            // columns x rows indices into point_lines; owned
    float* bezier_as_read;     // the Bezier mesh as first built, x y z per point; owned
};

// What the set was read from, for reload, save and what the user is shown.
// Written only by open_surface_file (when it succeeds); read by the app.
struct SurfaceSource {
    char path[SURFACE_PATH_SIZE];
    SurfaceFormat format;
    int32_t bezier;  // 1 when the format says the meshes are Bezier patches, 0 for B-splines
    // Something the reader passed over that the user should hear about (faces
    // of an OBJ file ignored, B-splines converted), or empty.
    char notice[SURFACE_MESSAGE_SIZE];

    // Imported formats only: the bytes as read, and where every control
    // point came from and the scale it was divided by.
    char* text;  // owned
    int64_t text_size;
    PointLine* point_lines;  // owned
    int32_t point_line_count;
    PointLink* point_links;  // owned
    int32_t point_link_count;
    ConvertedSurface* converted;  // owned
    int32_t converted_count;
    float scale_x, scale_y, scale_z;
    const struct Surface* opened_set;  // the set the file gave, to know it is still the one shown
};
extern SurfaceSource surface_source;

// Reads path as Ripla's own surface file, a .bpt patch file or an OBJ file
// (chosen by content, then extension), builds the whole new set first, and
// only then replaces `surfaces`/`surface_count` and `surface_source`. 1 on
// success; 0 with *error filled and everything as it was.
int open_surface_file(SurfaceLoadError* error, const char* path);

// Writes the current set back to surface_source.path in that file's own
// format: Ripla's own format as save_surface_file writes it; an imported .bpt
// or OBJ file with only the lines of changed control points rewritten (full
// float precision, every other byte kept). The file holds its complete old or
// complete new content. Refuses (0) when nothing was read successfully. 1 on
// success; 0 with *error_number (errno) set.
int save_opened_surface_file(int* error_number);
