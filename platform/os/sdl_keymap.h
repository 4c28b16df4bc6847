// SDL key codes to the virtual-key codes of the window messages.
#pragma once

#include <SDL.h>

#include <cstdint>

// 0 for keys that have no virtual-key code here; those are dropped.
uint32_t sdl_virtual_key(SDL_Keycode key);
