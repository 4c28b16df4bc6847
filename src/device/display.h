// The display the program draws on: its record, and opening and closing it.
// Every open tries the device's colour-buffer count first and then double
// buffering.
#pragma once

#include <cstdint>

#include "platform/rast/rast.h"

struct OsWindow;

// Written by start-up (the window) and by the opens and closes below (the
// context); the window is destroyed by start-up and the resolution toggle
// when they give up.
struct Display {
    OsWindow* window;    // the application window the library draws into
#if RIPLA_GEN == 3
    RastContext context; // of the open display, for the next close
#endif
};

extern Display display;

// Opens the display at a resolution code with the window of display and the
// refresh code of the settings; ripla3 keeps the context for the next close.
// 1 on success.
int device_open_display(int32_t resolution_code);
// Closes the display opened last.
void device_close_display();
// Opens the first entry of 1024x768, 800x600, 640x480 (from 800x600 on a
// one-unit device) that the board accepts; 1 on success.
int device_open_display_fallback(int32_t* resolution_code, int32_t* width, int32_t* height);
