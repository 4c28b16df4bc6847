#include "surface/random_draw.h"

// An additive lagged Fibonacci generator, r[i] = r[i-3] + r[i-31], seeded
// through the Park-Miller minimal standard generator and run 310 steps in:
// the sequence glibc's rand gives, so the desktop build keeps the waves it
// always drew and the WebAssembly build (whose C library differs) draws them
// too.
namespace {

constexpr int DEGREE = 31;
constexpr int SEPARATION = 3;
constexpr int WARM_UP = 310;

// Written by random_seed and every draw.
struct RandomState {
    int32_t table[DEGREE];
    int front;
    int rear;
};
RandomState random_state;
bool random_seeded = false;

int32_t next_raw(RandomState& s) {
    const uint32_t sum = (uint32_t)s.table[s.front] + (uint32_t)s.table[s.rear];
    s.table[s.front] = (int32_t)sum;
    s.front = (s.front + 1) % DEGREE;
    s.rear = (s.rear + 1) % DEGREE;
    return (int32_t)(sum >> 1);
}

}  // namespace

void random_seed(uint32_t seed) {
    RandomState& s = random_state;
    // Seed 0 would leave the whole table at zero.
    // A seed of 2^31 or more enters as the negative word of the same bits.
    int32_t word = seed == 0 ? 1 : (int32_t)seed;
    s.table[0] = word;
    for (int i = 1; i < DEGREE; ++i) {
        // 16807 * word mod (2^31 - 1) without overflow (Schrage's method).
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = (int32_t)(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        s.table[i] = word;
    }
    s.front = SEPARATION;
    s.rear = 0;
    for (int i = 0; i < WARM_UP; ++i) next_raw(s);
    random_seeded = true;
}

int32_t random_draw() {
    if (!random_seeded) random_seed(1);
    // The top 15 of the 31 bits: 0 to 32767.
    return next_raw(random_state) >> 16;
}
