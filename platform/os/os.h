// Window-system layer: the window, message queue, message boxes, cursor and
// millisecond clock that the application calls. Two backends sit behind this
// interface: "sdl" (a real window) and "headless" (no window system; input
// comes from a script). Message numbers and virtual-key codes are the
// conventional desktop ones so input tables map one to one.
#pragma once

#include <cstdint>

// Message numbers.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_SETCURSOR = 0x0020,
    WM_DISPLAYCHANGE = 0x007E,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_ENTERMENULOOP = 0x0211,
    WM_EXITMENULOOP = 0x0212,
    // A file dropped on the window: the word parameter names the drop, whose
    // path os_dropped_file gives.
    WM_DROPFILES = 0x0233,
};

// WM_SYSCOMMAND word parameter of the system close request (Alt+F4).
enum : uint32_t { SC_CLOSE = 0xF060 };

// Virtual-key codes used by the application and the input script.
enum : uint32_t {
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_F1 = 0x70,
    VK_OEM_PLUS = 0xBB,   // main keyboard '+' / '='
    VK_OEM_MINUS = 0xBD,  // main keyboard '-'
    VK_ADD = 0x6B,        // keypad '+'
    VK_SUBTRACT = 0x6D,   // keypad '-'
};

// Letter keys: the code of the capital letter.
enum : uint32_t {
    VK_A = 'A', VK_B, VK_C, VK_D, VK_E, VK_F, VK_G, VK_H, VK_I, VK_J, VK_K, VK_L, VK_M,
    VK_N, VK_O, VK_P, VK_Q, VK_R, VK_S, VK_T, VK_U, VK_V, VK_W, VK_X, VK_Y, VK_Z,
};

// Word parameter of mouse messages: the buttons, Shift and Ctrl held.
enum : uintptr_t { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08 };

// Window styles and show commands (only the ones the application names).
enum : uint32_t {
    WS_POPUP = 0x80000000u,
    WS_EX_APPWINDOW = 0x00040000u,
    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
    SW_SHOWNORMAL = 1,
    SW_SHOWMAXIMIZED = 3,
};

// Message box flags and answers.
enum : uint32_t {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2 };

struct OsWindow;  // opaque

typedef intptr_t (*OsWindowProc)(OsWindow* window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam);

struct OsMessage {
    OsWindow* window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

struct OsPoint {
    int32_t x;
    int32_t y;
};

struct OsRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A window class. Zero fields mean "none"; only the procedure is required.
struct OsWindowClass {
    uint32_t style;
    OsWindowProc window_proc;
    const char* class_name;
    const char* menu_name;
    int32_t icon_id;    // resource number; informational here
    int32_t cursor_id;  // resource number; informational here
};

// Packs a mouse position into a long parameter: x in the low 16 bits, y in the high 16.
inline intptr_t os_make_lparam(int32_t x, int32_t y) {
    return (intptr_t)(uint32_t)(((uint32_t)(uint16_t)x) | ((uint32_t)(uint16_t)y << 16));
}

// --- Lifetime -------------------------------------------------------------

// Chooses the backend (RIPLA_PLATFORM), loads the input script (RIPLA_SCRIPT)
// and the clock mode (RIPLA_FRAME_MS). On bad input it prints one line on
// standard error and returns 0; the process should then exit with code 2.
int os_start();
// Releases the backend. Safe to call when os_start failed or was never called.
void os_stop();
// "sdl" or "headless" once started, else "".
const char* os_backend_name();

// --- Clock ------------------------------------------------------------------

// 32-bit millisecond clock that wraps. With RIPLA_FRAME_MS=N it is virtual:
// starts at 0 and advances by N at every os_present and at no other time.
uint32_t os_time_ms();

// --- Windows and messages ---------------------------------------------------

// 1 on success, 0 when the class is invalid or its name is already registered.
int os_register_class(const OsWindowClass* window_class);
// Creates a window of a registered class and sends it WM_CREATE. None on failure.
OsWindow* os_create_window(uint32_t ex_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height);
// Sends WM_DESTROY to the window procedure, then forgets the window.
void os_destroy_window(OsWindow* window);
void os_show_window(OsWindow* window, int32_t show_command);
void os_update_window(OsWindow* window);
// The window's screen rectangle; 0 when the window is gone.
int os_get_window_rect(OsWindow* window, OsRect* out);
// 1 when the window has a region waiting to be painted.
int os_get_update_rect(OsWindow* window);
// Validate the update region (the paint pair of the window system).
void os_begin_paint(OsWindow* window);
void os_end_paint(OsWindow* window);
// The window with the keyboard focus, or none.
OsWindow* os_get_focus();
// Sets the title the window system shows for the window (and keeps it).
// 1 on success, 0 when the window is gone.
int os_set_window_title(OsWindow* window, const char* title);
// The window's title, or none when the window is gone.
const char* os_window_title(OsWindow* window);

// Takes the next message without waiting; 1 when one was taken.
int os_peek_message(OsMessage* out);
// 1 on success, 0 when the window is gone.
int os_post_message(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
void os_post_quit_message(int32_t exit_code);
// Calls the window procedure directly.
intptr_t os_send_message(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
void os_translate_message(const OsMessage* message);
intptr_t os_dispatch_message(const OsMessage* message);
// Default handling: the system close request (WM_SYSCOMMAND SC_CLOSE) becomes
// WM_CLOSE; WM_CLOSE destroys the window; everything else returns 0.
intptr_t os_def_window_proc(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// --- Dropped files ------------------------------------------------------------

// The path of the file whose drop a WM_DROPFILES message's word parameter
// names; none when that drop is unknown or too old (the last
// DROPPED_FILES_KEPT drops are kept).
constexpr int DROPPED_FILES_KEPT = 16;
const char* os_dropped_file(uintptr_t drop);
// Posts WM_DROPFILES for path to the window, as a drop from the window
// system does. 1 on success, 0 when the window is gone.
int os_post_dropped_file(OsWindow* window, const char* path);

// --- Message boxes ------------------------------------------------------------

// Returns IDOK or IDCANCEL. Headless: prints "<caption> [<kind>]: <text>" on
// standard error and takes the script's answer (OK by default).
int os_message_box(OsWindow* owner, const char* text, const char* caption, uint32_t flags);

// --- Cursor and mouse -------------------------------------------------------

// Positions, here and in mouse messages, are pixels of the image last
// presented, as if the display ran at the image's resolution; before the
// first frame they are window pixels. The cursor never leaves the
// confinement rectangle (right and bottom edges excluded).
int os_get_cursor_pos(OsPoint* out);
int os_set_cursor_pos(int32_t x, int32_t y);
// Confines the cursor to the rectangle; none releases the confinement.
int os_clip_cursor(const OsRect* rect);
// Returns the new display counter, as the window system does.
int os_show_cursor(int show);
void os_set_capture(OsWindow* window);
void os_release_capture();

// --- Display ------------------------------------------------------------------

// Size of the physical display in pixels (headless: 1024 x 768).
void os_display_size(int32_t* width, int32_t* height);
// Presents a finished frame of RGB565 pixels, rows top first, stride in
// pixels. Waits for the retrace when vsync is 1 (sdl only). Advances the
// virtual clock and the script's frame count.
void os_present(const uint16_t* pixels, int32_t width, int32_t height, int32_t stride,
                int32_t vsync);
