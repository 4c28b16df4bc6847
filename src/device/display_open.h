// Opening and closing the full-screen display. Every open tries the device's
// colour-buffer count first and then double buffering.
#pragma once

#include <cstdint>

// Opens the display at a resolution code with the window and refresh code of
// view_settings; ripla3 keeps the context for the next close. 1 on success.
int open_display(int32_t resolution_code);
// Closes the display opened last.
void close_display();
