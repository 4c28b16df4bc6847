// The random generator the waves draw from: the classic C run-time's linear
// congruential generator, written here because the C libraries' rand differ
// (glibc's and the WebAssembly build's give other sequences for one seed),
// and every build must draw the same waves.
#pragma once

#include <cstdint>

void random_seed(uint32_t seed);
// 0 to 32767.
int32_t random_draw();
