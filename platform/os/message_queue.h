// Internal side of the message queue.
#pragma once

#include <cstdint>

#include "platform/os/os.h"

// Posts a message that moves the cursor to *cursor_on_removal (when given)
// at the moment it is taken from the queue, as real input would have.
int queue_post(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam,
               const OsPoint* cursor_on_removal);
// The system's close request, as Alt+F4 or the window manager makes it.
int post_close_request(OsWindow* window);
// Drops the messages waiting for a window that no longer exists.
void queue_drop_window(OsWindow* window);
void queue_reset();
