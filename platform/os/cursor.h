// Internal side of the cursor: the state kept for both backends.
#pragma once

#include "platform/os/os.h"

void cursor_reset();
// The confinement rectangle in image pixels, or none.
const OsRect* cursor_clip_rect();
// The display counter of os_show_cursor: the cursor shows while it is >= 0.
int cursor_show_count();
