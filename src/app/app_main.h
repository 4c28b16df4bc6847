// The program's entry and outermost control flow.
#pragma once

#include <cstdint>

// Returns the process exit code: 0 for a normal end or a cancelled option
// question, -1 for a failed start-up.
int32_t app_main(int argc, char** argv);

// Gives the settings, the input state, the camera and the light their
// start-up values.
void set_start_up_values();

// The caption of every box and the window's class name.
constexpr char PROGRAM_NAME[] = "Ripla";

// Exit code of a failed start-up.
constexpr int32_t EXIT_START_UP_FAILED = -1;
