// The surface file reader. The file is read line by line; wherever a value
// is expected, lines that do not convert are skipped, so blank lines and
// free text may stand between values.
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "surface/surface.h"
#include "surface/surface_readers.h"

namespace {

// At most 255 characters and the terminator; a longer line comes in pieces
// of 255, each taken as a line of its own.
constexpr int LINE_BUFFER_SIZE = 256;
constexpr char HEADER[] = "B-Spline Surface";
constexpr size_t HEADER_LENGTH = sizeof(HEADER) - 1;  // 16

// The file's text in memory, handed out as fgets would hand out the file.
struct LineReader {
    const char* at;
    const char* end;
    int32_t number;       // line the last piece came from, 1-based
    bool at_line_start;
    char line[LINE_BUFFER_SIZE];
};

bool read_line(LineReader& reader) {
    if (reader.at >= reader.end) return false;
    if (reader.at_line_start) ++reader.number;
    int n = 0;
    char c = 0;
    while (reader.at < reader.end && n < LINE_BUFFER_SIZE - 1) {
        c = *reader.at++;
        reader.line[n++] = c;
        if (c == '\n') break;
    }
    reader.line[n] = '\0';
    reader.at_line_start = c == '\n';
    return true;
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
int read_surface(SurfaceLoadError* error, LineReader& reader, Surface& surface, int32_t number) {
    if (!read_size_line(reader, &surface.columns, &surface.rows))
        return refuse(error, reader.number, "the file ends before surface %d's size line", number);
    const int32_t point_count = mesh_point_count(surface.columns, surface.rows);
    if (point_count == 0)
        return refuse(error, reader.number,
                      "surface %d: size %d x %d; each side needs 2 or more points, 2^31 in all at most",
                      number, surface.columns, surface.rows);

    surface.control_points =
        (ControlPoint*)std::calloc((size_t)point_count, sizeof(ControlPoint));
    if (surface.control_points == nullptr)
        return refuse(error, reader.number, "surface %d: no memory for %d x %d points", number,
                      surface.columns, surface.rows);

    for (int32_t k = 0; k < point_count; ++k) {
        if (!read_point_line(reader, &surface.control_points[k]))
            return refuse(error, reader.number, "the file ends in surface %d after %d of its %d points",
                          number, k, point_count);
    }
    if (!set_up_surface(surface))
        return refuse(error, reader.number, "surface %d: no memory for its normals and patches", number);
    return 1;
}

}  // namespace

int read_surface_file_text(SurfaceSet* set, SurfaceLoadError* error, int* past_count,
                           const char* text, size_t size) {
    *set = {nullptr, 0};
    *past_count = 0;
    LineReader reader = {text, text + size, 0, true, {}};

    if (!read_line(reader) || std::strncmp(reader.line, HEADER, HEADER_LENGTH) != 0)
        return refuse(error, 1, "expected \"B-Spline Surface\" at the start of the first line");
    int32_t count = 0;
    if (!read_count_line(reader, &count))
        return refuse(error, reader.number, "the file ends before the number of surfaces");

    // Lines after the last point of the last surface are never read.
    *past_count = 1;
    if (count == 0) return 1;
    if (count < 0) return refuse(error, reader.number, "%d surfaces: expected a count of 0 or more", count);
    set->surfaces = (Surface*)std::calloc((size_t)count, sizeof(Surface));
    if (set->surfaces == nullptr)
        return refuse(error, reader.number, "no memory for %d surfaces", count);
    set->count = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!read_surface(error, reader, set->surfaces[i], i + 1)) {
            release_surface_set(*set);
            return 0;
        }
    }
    return 1;
}

int read_whole_file(std::vector<char>* bytes, int* error_number, const char* path) {
    // Not blocking on the open, so a pipe without a writer is refused below
    // instead of waiting forever; only a regular file of sane size is read,
    // never a device that never ends.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error_number = errno;
        return 0;
    }
    struct stat info {};
    int failure = fstat(fd, &info) != 0 ? errno : 0;
    if (failure == 0 && S_ISDIR(info.st_mode)) failure = EISDIR;
    if (failure == 0 && !S_ISREG(info.st_mode)) failure = EINVAL;
    if (failure == 0 && info.st_size > MAX_SURFACE_FILE_SIZE) failure = EFBIG;
    bytes->clear();
    char block[65536];
    while (failure == 0) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure = errno;
        if (n <= 0) break;
        if (bytes->size() + size_t(n) > size_t(MAX_SURFACE_FILE_SIZE)) failure = EFBIG;
        else bytes->insert(bytes->end(), block, block + n);
    }
    close(fd);
    *error_number = failure;
    return failure == 0 ? 1 : 0;
}

int load_surface_file(const char* path) {
    std::vector<char> bytes;
    int error_number = 0;
    if (!read_whole_file(&bytes, &error_number, path)) return 0;

    SurfaceSet set;
    SurfaceLoadError error;
    int past_count = 0;
    const int ok = read_surface_file_text(&set, &error, &past_count, bytes.data(), bytes.size());
    // Up to the count line a failure leaves the current set as it is; past
    // it the set goes, whether the file's set comes or not.
    if (ok || past_count) release_surfaces();
    if (ok) {
        surfaces = set.surfaces;
        surface_count = set.count;
    }
    return ok;
}
