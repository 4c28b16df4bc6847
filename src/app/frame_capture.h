// The frame's part of a capture run: counts the run down and numbers the files.
#pragma once

#include <cstdint>

// Name pattern of the capture files, numbered by capture_index.
constexpr char CAPTURE_FILE_PATTERN[] = "scrn%d.tga";

// When a run is going, uses up one frame of it and writes the frame just
// drawn (not yet swapped) to the next file; the index advances only when the
// file was written. Returns 1 when a file was written this frame.
int capture_frame();
