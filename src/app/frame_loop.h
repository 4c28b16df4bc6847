// One frame: clear, camera moves, transform, surfaces, statistics, swap.
#pragma once

#include <cstdint>

// Frame-rate measurement; written only by draw_frame.
struct FrameStats {
    float fps;            // frames per second of the last measurement; 0 until the first
    int32_t frame_count;  // frames drawn since the last measurement
    int32_t elapsed_ms;   // milliseconds spent inside draw_frame since the last measurement
};

extern FrameStats frame_stats;

// Milliseconds of frame time a measurement covers at least.
constexpr int32_t FPS_MEASURE_MS = 1000;

void draw_frame();

// The frame's steps that the tests drive one by one.
void move_camera_by_keys();
void turn_camera_by_mouse();
void update_frame_stats(uint32_t frame_start_ms);
