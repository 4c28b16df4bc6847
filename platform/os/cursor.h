// Internal side of the cursor: the state kept for both backends.
#pragma once

#include "platform/os/os.h"

void cursor_reset();
// Where a pointer with no real position of its own starts: the display's centre,
// so the first frame's mouse look does not turn the view.
void cursor_start_at_centre(int32_t width, int32_t height);
// The confinement rectangle in image pixels, or none.
const OsRect* cursor_clip_rect();
// The display counter of os_show_cursor: the cursor shows while it is >= 0.
int cursor_show_count();
