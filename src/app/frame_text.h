// The console text of a frame: the statistics line and the help screen.
#pragma once

#include <cstdint>

// The console over the whole screen, as start-up and the resolution toggle open it.
constexpr int32_t CONSOLE_COLUMNS = 80;
constexpr int32_t CONSOLE_ROWS = 40;

// Console colours of the two screens, 0xAABBGGRR.
constexpr uint32_t STATISTICS_COLOUR = 0xff00007f;  // dark red; also the colour at opening
constexpr uint32_t HELP_COLOUR = 0xff007f00;        // dark green

// Prints and draws the statistics line for a frame of triangles triangles,
// followed by the capture message when captured is 1 and the status message
// while it is due, then the help screen when it is asked for.
void draw_frame_text(int32_t triangles, int32_t captured);

// The pieces of draw_frame_text, each printing into the console.
void print_statistics(int32_t triangles);
// Says how many frames of the capture run are still to come.
void print_capture_message();
// The user's file shown, on a row of its own; nothing for the shipped scene.
void print_shown_file();
void print_help();
