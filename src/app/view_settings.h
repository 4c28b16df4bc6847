// The shell's process-wide records: the user's settings and the input state.
// Written by start-up, the input handler and the frame loop only (all on the
// one thread); every other subsystem reads them.
#pragma once

#include <cstdint>

#include "platform/rast/rast.h"

struct OsWindow;
struct ControlPoint;
struct Spin;

// Resolution code of the other resolution of the toggle (640 x 480).
constexpr int32_t ALT_RESOLUTION_CODE = 7;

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
    OsWindow* window;
#if RIPLA_GEN == 3
    RastContext display_context;
#endif
};

// key_flags bits.
enum : uint8_t {
    KEY_SHIFT = 0x01,
    KEY_LEFT = 0x04,
    KEY_RIGHT = 0x08,
    KEY_DOWN = 0x10,
    KEY_UP = 0x20,
};

struct CursorPosition {
    int32_t x, y;  // screen pixels
};

struct InputState {
    uint8_t key_flags;
    CursorPosition cursor;
    CursorPosition previous_cursor;
    ControlPoint* selected_point;  // none when nothing is picked
    Spin* active_spin;
};

extern ViewSettings view_settings;
extern InputState input_state;
