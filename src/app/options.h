// Command-line options: "-res", "-ref" and "-screencapture", and the surface
// file to show.
#pragma once

#include <cstdint>

struct ViewSettings;

enum OptionsResult : int32_t {
    OPTIONS_CANCELLED = 0,  // the user cancelled a question box: end with exit code 0
    OPTIONS_GO_ON = 1,
};

// Reads argv[1..argc-1] into the settings, showing the boxes the options call
// for. resolution_specified is 1 when a "-res" value was recognised last.
// surface_file is the last element that is neither an option, an option's
// value nor anything else starting with '-' (those are skipped), or none.
OptionsResult read_options(ViewSettings* settings, int32_t* resolution_specified,
                           const char** surface_file, int argc, char** argv);

// Formats a box text with one value inserted for "%s", cutting the value so
// the text fits a buffer of MESSAGE_BUFFER_SIZE characters.
constexpr int32_t MESSAGE_BUFFER_SIZE = 256;
void format_option_message(char out[MESSAGE_BUFFER_SIZE], const char* format, const char* value);
