// What the readers of the three formats share: the file's bytes read whole,
// the error record filled with a line and a message, and Ripla's own format
// read from memory into a set built aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "surface/surface.h"
#include "surface/surface_source.h"

// Larger files are refused: the largest meshes people bring are a few MiB.
constexpr int64_t MAX_SURFACE_FILE_SIZE = int64_t(256) << 20;

// 1 with the file's bytes; 0 with *error_number (errno) set: EINVAL for
// something that is not a regular file (a pipe, a device), EFBIG for a file
// over MAX_SURFACE_FILE_SIZE.
int read_whole_file(std::vector<char>* bytes, int* error_number, const char* path);

// Fills *error with a line and a formatted message; always returns 0.
int refuse(SurfaceLoadError* error, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Ripla's own surface file. 1 with *set holding the file's surfaces; 0 with
// *error filled and nothing left allocated. *past_count says whether the
// reading got past the count line (the old reader emptied the set from
// there on, and load_surface_file still does).
int read_surface_file_text(SurfaceSet* set, SurfaceLoadError* error, int* past_count,
                           const char* text, size_t size);
