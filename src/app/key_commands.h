// The commands of the keys: presses (every auto-repeat counts) and releases.
#pragma once

#include <cstdint>

#include "settings/view_settings.h"

struct OsWindow;

// Bounds of the numeric settings the keys step.
constexpr int32_t SUBDIVISION_LEVEL_MIN = 1;
constexpr int32_t SUBDIVISION_LEVEL_MAX = 20;
constexpr float MOVE_SPEED_MIN = 0.001f;
constexpr float MOVE_SPEED_MAX = 1000.0f;

void handle_key_down(OsWindow* window, uintptr_t key);
void handle_key_up(uintptr_t key);
