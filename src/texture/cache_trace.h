// Diagnostic text of the texture cache's decisions. Discarded unless the
// environment variable RIPLA_TRACE_CACHE is 1, then written to standard error.
#pragma once

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void trace_cache(const char* format, ...);
