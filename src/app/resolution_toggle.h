// The M key: closing the display and reopening it at the other resolution.
#pragma once

#include <cstdint>

#include "platform/rast/rast.h"

// The other resolution of the toggle.
constexpr int32_t ALT_RESOLUTION_CODE = RAST_RES_640x480;

// Exit code when the display cannot be brought back (low 8 bits: 239).
constexpr int32_t EXIT_RESOLUTION_TOGGLE_FAILED = (int32_t)0xDEADBEEFu;

// Switches between the start-up resolution and 640 x 480, renewing the
// capture buffers, the display, the viewport, the render state, the console
// and the textures; settings, camera, spins and surfaces are kept. When the
// capture buffers or the display cannot be renewed the program cannot go on:
// it shows an error box and ends the process with
// EXIT_RESOLUTION_TOGGLE_FAILED, without the normal shut-down.
void toggle_resolution();
