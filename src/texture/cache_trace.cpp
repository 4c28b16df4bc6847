#include "texture/cache_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool trace_wanted() {
    // Asked once: the cache traces on every miss, in the middle of frames.
    static const bool wanted = [] {
        const char* value = std::getenv("RIPLA_TRACE_CACHE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return wanted;
}

void trace_cache(const char* format, ...) {
    if (!trace_wanted()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
