// The surface file reader. The file is read line by line; wherever a value
// is expected, lines that do not convert are skipped, so blank lines and
// free text may stand between values.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "surface/control_normals.h"
#include "surface/surface.h"
#include "tess/patch.h"

namespace {

// At most 255 characters and the terminator; a longer line comes in pieces
// of 255, each taken as a line of its own.
constexpr int LINE_BUFFER_SIZE = 256;
constexpr char HEADER[] = "B-Spline Surface";
constexpr size_t HEADER_LENGTH = sizeof(HEADER) - 1;  // 16

struct LineReader {
    std::FILE* file;
    char line[LINE_BUFFER_SIZE];
};

bool read_line(LineReader& reader) {
    return std::fgets(reader.line, LINE_BUFFER_SIZE, reader.file) != nullptr;
}

// Converts one integer as "%d" does: white space skipped, an optional sign,
// at least one digit, the rest left. A value beyond 32 bits is held at the
// nearest limit rather than wrapped, so a huge size stays huge and fails.
bool scan_integer(const char*& text, int32_t* value) {
    const char* p = text;
    while (std::isspace((unsigned char)*p)) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!std::isdigit((unsigned char)*p)) return false;
    int64_t magnitude = 0;
    for (; std::isdigit((unsigned char)*p); ++p) {
        if (magnitude <= INT32_MAX) magnitude = magnitude * 10 + (*p - '0');
    }
    int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value > INT32_MAX) signed_value = INT32_MAX;
    if (signed_value < INT32_MIN) signed_value = INT32_MIN;
    *value = (int32_t)signed_value;
    text = p;
    return true;
}

// Reads lines until one converts as "%d".
bool read_count_line(LineReader& reader, int32_t* count) {
    for (;;) {
        if (!read_line(reader)) return false;
        const char* p = reader.line;
        if (scan_integer(p, count)) return true;
    }
}

// Reads lines until one converts as "%d %d".
bool read_size_line(LineReader& reader, int32_t* columns, int32_t* rows) {
    for (;;) {
        if (!read_line(reader)) return false;
        const char* p = reader.line;
        if (scan_integer(p, columns) && scan_integer(p, rows)) return true;
    }
}

// Reads lines until one converts as "%f %f %f".
bool read_point_line(LineReader& reader, ControlPoint* point) {
    for (;;) {
        if (!read_line(reader)) return false;
        float x, y, z;
        if (std::sscanf(reader.line, "%f %f %f", &x, &y, &z) == 3) {
            *point = {x, y, z, 1.0f};
            return true;
        }
    }
}

// Points of a mesh of this size, or 0 when the size is refused: below the
// smallest mesh, or more points than a 32-bit index reaches.
int32_t mesh_point_count(int32_t columns, int32_t rows) {
    if (columns < MIN_MESH_SIZE || rows < MIN_MESH_SIZE) return 0;
    if (columns > INT32_MAX / rows) return 0;
    return columns * rows;
}

// Reads one surface block into a zeroed record, which owns whatever was
// allocated even when this fails.
bool read_surface(LineReader& reader, Surface& surface) {
    if (!read_size_line(reader, &surface.columns, &surface.rows)) return false;
    const int32_t point_count = mesh_point_count(surface.columns, surface.rows);
    if (point_count == 0) return false;

    surface.control_points =
        (ControlPoint*)std::calloc((size_t)point_count, sizeof(ControlPoint));
    surface.control_normals = (Vector*)std::calloc((size_t)point_count, sizeof(Vector));
    if (surface.control_points == nullptr || surface.control_normals == nullptr) return false;

    for (int32_t k = 0; k < point_count; ++k) {
        if (!read_point_line(reader, &surface.control_points[k])) return false;
    }

    compute_control_normals(surface);

    if (surface.columns < 4 || surface.rows < 4) return true;  // no patch position
    const size_t patch_count = (size_t)(surface.columns - 3) * (size_t)(surface.rows - 3);
    surface.patches = (Patch*)std::calloc(patch_count, sizeof(Patch));
    if (surface.patches == nullptr) return false;
    for (size_t k = 0; k < patch_count; ++k) {
        surface.patches[k].control_points = surface.control_points;
        surface.patches[k].control_normals = surface.control_normals;
        surface.patches[k].stride = surface.columns;
    }
    return true;
}

// Steps 4 on: the previous set goes, the file's set comes or the set stays empty.
bool read_surface_set(LineReader& reader, int32_t count) {
    release_surfaces();
    if (count == 0) return true;
    if (count < 0) return false;  // no array of that many records
    surfaces = (Surface*)std::calloc((size_t)count, sizeof(Surface));
    if (surfaces == nullptr) return false;
    surface_count = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!read_surface(reader, surfaces[i])) {
            release_surfaces();
            return false;
        }
    }
    return true;
}

}  // namespace

int load_surface_file(const char* path) {
    LineReader reader;
    reader.file = std::fopen(path, "r");
    if (reader.file == nullptr) return 0;

    // Up to the count line a failure leaves the current set as it is.
    int32_t count = 0;
    bool header_ok = read_line(reader) && std::strncmp(reader.line, HEADER, HEADER_LENGTH) == 0;
    if (!header_ok || !read_count_line(reader, &count)) {
        std::fclose(reader.file);
        return 0;
    }

    // Lines after the last point of the last surface are never read.
    bool ok = read_surface_set(reader, count);
    std::fclose(reader.file);
    return ok ? 1 : 0;
}
