#include "texture/cache_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Asked at every text: the cache traces on misses only, not on every hit.
static bool trace_wanted() {
    const char* value = std::getenv("RIPLA_TRACE_CACHE");
    return value && std::strcmp(value, "1") == 0;
}

void trace_cache(const char* format, ...) {
    if (!trace_wanted()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
