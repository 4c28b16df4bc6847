#include "surface/random_draw.h"

namespace {
// Written by random_seed and every draw.
uint32_t random_state = 1;
}  // namespace

void random_seed(uint32_t seed) { random_state = seed; }

int32_t random_draw() {
    random_state = random_state * 214013u + 2531011u;
    return (int32_t)((random_state >> 16) & 0x7FFFu);
}
