// The user's settings: what the options choose and the keys toggle and step,
// and the size of the open display. Written by start-up, the key commands and
// the resolution toggle, all on the one thread; the geometry, tessellation,
// device, console and shell read them.
#pragma once

#include <cstdint>

struct WorldScale {
    float x, y, z;
};

struct ViewSettings {
    int32_t subdivision_level;   // static patch subdivisions, 1..20
    int32_t dynamic_lod;
    int32_t show_help;
    int32_t wireframe;
    int32_t specular;
    int32_t environment_map;
    int32_t draw_normals;
    int32_t show_control_points;
    int32_t gap_fill_mode;       // 0 no fill, 1 fill, 2 fill green
    int32_t waves_paused;
    int32_t fog;
    int32_t use_control_normals;
    int32_t forward_differencing;
    int32_t vsync;
    int32_t bspline;
    float near_plane;            // 1..65535
    float far_plane;             // 1..65535
    float move_speed;            // world units per frame, 0.001..1000
    WorldScale world_scale;
    int32_t capture_count;       // frames per capture run; 0 disables capturing
    int32_t capture_countdown;   // frames still to capture in this run
    int32_t capture_index;       // number of the next capture file

    int32_t resolution_code;     // start-up resolution
    int32_t resolution_width;    // pixels
    int32_t resolution_height;
    int32_t refresh_code;        // 255: the library's choice
    int32_t current_resolution_code;
    float screen_width;          // pixels of the open display
    float screen_height;

    int32_t two_sided;           // back faces drawn too, lit as the front
};

extern ViewSettings view_settings;

// Start values of the view that the keys step from.
constexpr float START_NEAR_PLANE = 1.0f;
constexpr float START_FAR_PLANE = 1000.0f;
constexpr WorldScale START_WORLD_SCALE = {20.0f, 20.0f, 10.0f};
// Bounds and step of the near and far plane (B and F).
constexpr float CLIP_DISTANCE_MIN = 1.0f;
constexpr float CLIP_DISTANCE_MAX = 65535.0f;
constexpr float CLIP_DISTANCE_STEP = 100.0f;
