// The random generator the waves draw from: glibc's rand sequence scaled to
// 15 bits, written here because the C libraries' rand differ (the WebAssembly
// build's gives another sequence for one seed), and every build must draw the
// same waves.
#pragma once

#include <cstdint>

void random_seed(uint32_t seed);
// 0 to 32767.
int32_t random_draw();
