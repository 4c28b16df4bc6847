// The application window: an undecorated pop-up that receives the input,
// and the window procedure that routes its messages.
#pragma once

#include <cstdint>

struct OsWindow;

// Where the window procedure sends every message it does not answer itself.
typedef intptr_t (*InputHandler)(OsWindow* window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam);

// Registers the class and creates the window; none on failure. The cursor is
// hidden for good.
OsWindow* create_app_window(const char* class_name, int32_t x, int32_t y, int32_t width,
                            int32_t height, int32_t maximized);
intptr_t window_proc(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// None (the default handling) until the shell sets it.
void set_input_handler(InputHandler handler);
