// Pipeline controls beyond pipeline.h, for tests, benchmarks and tools.
#pragma once

#include <cstdint>

namespace rast {

// 1: use AVX2 where the CPU has it (the default); 0: the portable path.
// Returns 1 when AVX2 is in use afterwards. Finishes queued work first.
int32_t raster_set_simd(int32_t enable);

// Worker threads in use (1 = drawing on the calling thread).
int32_t raster_threads();

// raster_set_threads clamps its count to 1 .. RASTER_MAX_THREADS; without
// RIPLA_RAST_THREADS the count is the core count up to the default maximum.
// The page sizes its pool of web workers by these two as well.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// A page without shared memory has no threads to start.
enum : int32_t { RASTER_MAX_THREADS = 1, RASTER_DEFAULT_MAX_THREADS = 1 };
#else
enum : int32_t { RASTER_MAX_THREADS = 16, RASTER_DEFAULT_MAX_THREADS = 8 };
#endif

}  // namespace rast
