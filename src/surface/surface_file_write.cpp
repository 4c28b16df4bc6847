// The surface file writer: the whole set is formatted in memory first, so
// nothing is opened before every byte is known, then replaces the file whole.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "surface/file_replace.h"
#include "surface/surface.h"

namespace {

// Writes the header, the count, and then each surface's size and its points row by row, with a
// blank line after each row. ok stops the writing at the first failed call. Coordinates are
// rounded to two decimals, so 1.237 is saved as 1.24. w is not written; the reader sets it to 1.
bool write_surface_set(std::FILE* file) {
    bool ok = std::fprintf(file, "B-Spline Surface\n\n") >= 0;
    ok = ok && std::fprintf(file, "%d\n\n", (int)surface_count) >= 0;
    for (int32_t s = 0; ok && s < surface_count; ++s) {
        const Surface& surface = surfaces[s];
        ok = std::fprintf(file, "%d %d\n\n", (int)surface.columns, (int)surface.rows) >= 0;
        for (int32_t i = 0; ok && i < surface.rows; ++i) {
            const ControlPoint* row = surface.control_points + (size_t)i * surface.columns;
            for (int32_t j = 0; ok && j < surface.columns; ++j) {
                ok = std::fprintf(file, "%.2f %.2f %.2f\n", (double)row[j].x, (double)row[j].y,
                                  (double)row[j].z) >= 0;
            }
            ok = ok && std::fputc('\n', file) != EOF;
        }
    }
    return ok;
}

// The whole set as the file's bytes.
bool surface_set_text(std::string* text) {
    // open_memstream's buffer and size are only valid after fclose, so the text is copied after
    // closing, and the buffer is freed whether or not the write succeeded.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr) return false;
    const bool written = write_surface_set(memory);
    const bool closed = std::fclose(memory) == 0;
    if (written && closed) text->assign(buffer, size);
    std::free(buffer);
    return written && closed;
}

}  // namespace

int save_surface_file(const char* path, int* error_number) {
    // Copying the buffer into the string can throw bad_alloc; it is caught below and reported as
    // ENOMEM.
    try {
        std::string text;
        if (!surface_set_text(&text)) {
            *error_number = errno != 0 ? errno : ENOMEM;
            return 0;
        }
        return replace_file(path, text.data(), text.size(), error_number);
    } catch (const std::bad_alloc&) {
        *error_number = ENOMEM;
        return 0;
    }
}
