// The input handler the window procedure forwards keyboard and mouse messages to.
#pragma once

#include <cstdint>

struct OsWindow;

intptr_t handle_input(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
