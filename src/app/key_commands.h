// The commands of the keys: presses (every auto-repeat counts) and releases.
#pragma once

#include <cstdint>

struct OsWindow;

// Main keyboard's plus and minus (the numeric keypad's do nothing), and the
// letter keys by their virtual-key codes.
enum : uint32_t {
    KEY_CODE_B = 0x42, KEY_CODE_C = 0x43, KEY_CODE_D = 0x44, KEY_CODE_E = 0x45,
    KEY_CODE_F = 0x46, KEY_CODE_G = 0x47, KEY_CODE_H = 0x48, KEY_CODE_I = 0x49,
    KEY_CODE_L = 0x4C, KEY_CODE_M = 0x4D, KEY_CODE_N = 0x4E, KEY_CODE_P = 0x50,
    KEY_CODE_S = 0x53, KEY_CODE_T = 0x54, KEY_CODE_V = 0x56, KEY_CODE_W = 0x57,
    KEY_CODE_X = 0x58, KEY_CODE_Y = 0x59, KEY_CODE_Z = 0x5A,
};

// Bounds of the numeric settings the keys step.
constexpr int32_t SUBDIVISION_LEVEL_MIN = 1;
constexpr int32_t SUBDIVISION_LEVEL_MAX = 20;
constexpr float CLIP_DISTANCE_MIN = 1.0f;
constexpr float CLIP_DISTANCE_MAX = 65535.0f;
constexpr float CLIP_DISTANCE_STEP = 100.0f;
constexpr float MOVE_SPEED_MIN = 0.001f;
constexpr float MOVE_SPEED_MAX = 1000.0f;

void handle_key_down(OsWindow* window, uintptr_t key);
void handle_key_up(uintptr_t key);
