// The wave animation of the first surface: four ripple sources, placed at
// random in the grid for a random life, whose sum replaces the z of every
// control point each step.
#pragma once

#include <cstdint>

constexpr int32_t WAVE_SOURCE_COUNT = 4;

struct WaveSource {
    float centre_column;  // control point index units, 0..columns
    float centre_row;     // 0..rows
    float amplitude;      // peak height, 0.5..1.5
    int32_t start_time;   // clock (ms) when seeded
    int32_t duration;     // life, 5000..15000 ms; 0 until first seeded
    float decay;          // 1 / (duration x 0.5): slope of the life envelope
};

// Live for the whole process, zero at start; seeded by animate_waves only,
// never reset, not even by a reload.
extern WaveSource wave_sources[WAVE_SOURCE_COUNT];

// One animation step on the first surface; nothing when the set is empty.
// Recomputes that surface's control normals when use_control_normals is on.
void animate_waves();
