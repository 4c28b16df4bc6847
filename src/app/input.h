// The input handler the window procedure forwards every message it does not
// answer itself to. Keyboard and mouse messages are answered with 0; the rest
// go to the default handling.
#pragma once

#include <cstdint>

struct OsWindow;

intptr_t handle_input(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
