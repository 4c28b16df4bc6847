/*
 * Fills a load error with a line and a formatted message, clears its error number, and returns 0
 * so callers can return it directly.
 */
#include <cstdarg>
#include <cstdio>

#include "surface/surface_readers.h"

int refuse(SurfaceLoadError* error, int32_t line, const char* format, ...) {
    error->line = line;
    error->error_number = 0;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(error->message, sizeof error->message, format, arguments);
    va_end(arguments);
    return 0;
}
