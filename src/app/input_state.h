// What the input handler keeps between messages: the held keys, the cursor,
// the picked control point and the spin a drag drives. Written by start-up,
// the input handler and the frame loop, all on the one thread.
#pragma once

#include <cstdint>

struct ControlPoint;
struct Spin;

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

extern InputState input_state;
