#include "platform/os/clock.h"

#include <ctime>

#include "platform/os/os.h"

namespace {
// Written by os_start and by every presented frame.
struct Clock {
    bool is_virtual = false;
    uint32_t step_ms = 0;
    uint32_t now_ms = 0;  // virtual time; wraps like the real one
};
Clock clock_state;
}  // namespace

void clock_start(bool is_virtual, uint32_t step_ms) {
    clock_state = Clock{is_virtual, step_ms, 0};
}

void clock_on_present() {
    if (clock_state.is_virtual) clock_state.now_ms += clock_state.step_ms;
}

uint32_t os_time_ms() {
    if (clock_state.is_virtual) return clock_state.now_ms;
    // Milliseconds since boot, cut to 32 bits: wraps after about 49.7 days.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}
