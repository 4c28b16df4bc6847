// The millisecond clock's mode; os_time_ms reads it.
#pragma once

#include <cstdint>

// A real clock, or a virtual one that starts at 0 and moves by step_ms per frame.
void clock_start(bool is_virtual, uint32_t step_ms);
// Called for every presented frame.
void clock_on_present();
