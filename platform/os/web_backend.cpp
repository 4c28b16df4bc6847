// The browser through emscripten's HTML5 API. The page's canvas is the
// window: it takes the size of the image last presented and the page
// scales it to fit. Keys and mouse buttons come from the canvas; every key
// and button the program saw go down is released when the page loses the
// focus or is hidden, since the browser then sends no release. The mouse
// look moves a pointer of our own by the mouse's movement, all of it while
// the pointer is locked to the canvas (after a click), only during a drag
// otherwise, so the page stays usable. Message boxes are the page's own
// dialogs. A file the page opened or had dropped on the canvas reaches the
// program as the desktop's drop does. Each present copies the frame into
// the canvas and gives the page its turn until the next animation frame.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/backend.h"
#include "platform/os/cursor.h"
#include "platform/os/message_queue.h"
#include "platform/os/os.h"
#include "platform/os/window_registry.h"

namespace {

constexpr const char* CANVAS = "#canvas";

// Written by the event callbacks, read and emptied by the message pump.
struct PendingEvent {
    uint32_t message;
    uint32_t code;     // virtual key, or the mouse message's flags as the event left them
    uint32_t lparam;   // key messages' repeat and release bits
    double dx, dy;     // mouse movement in canvas pixels
};

// A key the program saw go down: its place on the keyboard, and the virtual
// key its press was given, which its release must carry too.
struct HeldKey {
    std::string code;
    uint32_t key;
};

struct WebState {
    std::vector<PendingEvent> pending;
    std::vector<HeldKey> held_keys;
    uint32_t buttons = 0;      // held mouse buttons as message flags, as events arrive
    bool shift = false;
    bool control = false;
    bool locked = false;       // the pointer is locked to the canvas
    bool dragging = false;     // a button went down on the canvas and is held
    double last_x = 0, last_y = 0;  // the page pointer's last position, unlocked
    double rest_x = 0, rest_y = 0;  // movement below one image pixel, kept
    OsPoint pointer = {0, 0};  // the pointer of our own, image pixels
    int32_t image_width = 0;
    int32_t image_height = 0;
    std::vector<uint32_t> rgba;  // the frame as the canvas takes it
};
WebState web;

// The page's pixel colours of every 5-6-5 value, made once.
const uint32_t* rgba_of_565() {
    static std::vector<uint32_t> table;
    if (table.empty()) {
        table.resize(65536);
        for (uint32_t c = 0; c < 65536; ++c) {
            const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
            const uint32_t r8 = (r << 3) | (r >> 2), g8 = (g << 2) | (g >> 4), b8 = (b << 3) | (b >> 2);
            table[c] = r8 | g8 << 8 | b8 << 16 | 0xFF000000u;  // little-endian RGBA bytes
        }
    }
    return table.data();
}

struct CodePair {
    const char* code;
    uint32_t key;
};

// Keys by their place on the keyboard (KeyboardEvent.code); letters, digits
// and function keys are ranges below.
constexpr CodePair KEYS[] = {
    {"Backspace", 0x08},     {"Tab", 0x09},           {"Enter", VK_RETURN},
    {"NumpadEnter", VK_RETURN}, {"ShiftLeft", VK_SHIFT}, {"ShiftRight", VK_SHIFT},
    {"ControlLeft", 0x11},   {"ControlRight", 0x11},  {"AltLeft", 0x12},
    {"AltRight", 0x12},      {"Escape", VK_ESCAPE},   {"Space", 0x20},
    {"PageUp", 0x21},        {"PageDown", 0x22},      {"End", VK_END},
    {"Home", VK_HOME},       {"ArrowLeft", VK_LEFT},  {"ArrowUp", VK_UP},
    {"ArrowRight", VK_RIGHT}, {"ArrowDown", VK_DOWN}, {"Insert", 0x2D},
    {"Delete", 0x2E},        {"NumpadMultiply", 0x6A}, {"NumpadAdd", VK_ADD},
    {"NumpadSubtract", VK_SUBTRACT}, {"NumpadDecimal", 0x6E}, {"NumpadDivide", 0x6F},
    // The main keyboard's '=' key carries '+'.
    {"Equal", VK_OEM_PLUS},  {"Minus", VK_OEM_MINUS}, {"Semicolon", 0xBA},
    {"Comma", 0xBC},         {"Period", 0xBE},        {"Slash", 0xBF},
    {"Backquote", 0xC0},     {"BracketLeft", 0xDB},   {"Backslash", 0xDC},
    {"BracketRight", 0xDD},  {"Quote", 0xDE},
};

uint32_t virtual_key(const char* code) {
    const size_t n = std::strlen(code);
    if (n == 4 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z')
        return (uint32_t)code[3];
    if (n == 6 && std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9')
        return (uint32_t)code[5];
    if (n == 7 && std::strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9')
        return 0x60 + (uint32_t)(code[6] - '0');
    if ((n == 2 || n == 3) && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        const int number = n == 2 ? code[1] - '0' : (code[1] - '0') * 10 + (code[2] - '0');
        if (number >= 1 && number <= 12) return VK_F1 + (uint32_t)(number - 1);
    }
    for (const CodePair& pair : KEYS) {
        if (std::strcmp(pair.code, code) == 0) return pair.key;
    }
    return 0;
}

// Letters and + and - by what the key types, as the desktop reads the key's
// symbol, so they are where the keyboard's labels say on any layout; every
// other key (arrows, F1, Enter, Escape, Shift, the keypad) by its place.
uint32_t virtual_key(const char* key, const char* code) {
    if (std::strncmp(code, "Numpad", 6) != 0 && key[0] != '\0' && key[1] == '\0') {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return (uint32_t)(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return (uint32_t)c;
        if (c == '+') return VK_OEM_PLUS;
        if (c == '-') return VK_OEM_MINUS;
    }
    return virtual_key(code);
}

void post_key_up(const HeldKey& held) {
    // Repeat count 1, "was down", "being released".
    web.pending.push_back({WM_KEYUP, held.key, 1u | 1u << 30 | 1u << 31, 0, 0});
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*) {
    web.shift = event->shiftKey;
    auto held = std::find_if(web.held_keys.begin(), web.held_keys.end(),
                             [&](const HeldKey& k) { return k.code == event->code; });
    if (type == EMSCRIPTEN_EVENT_KEYUP) {
        // Every release of a key the program saw pressed reaches it, Ctrl or not.
        if (held == web.held_keys.end()) return EM_FALSE;
        post_key_up(*held);
        web.held_keys.erase(held);
        return EM_TRUE;
    }
    // The browser's own shortcuts with Ctrl or Meta (reload, close, ...) stay the browser's.
    if (event->ctrlKey || event->metaKey) return EM_FALSE;
    const uint32_t key = held != web.held_keys.end() ? held->key : virtual_key(event->key, event->code);
    if (!key) return EM_FALSE;
    // Repeat count 1; "was down" for repeats.
    const bool repeat = held != web.held_keys.end();
    web.pending.push_back({WM_KEYDOWN, key, 1u | (repeat ? 1u << 30 : 0u), 0, 0});
    if (!repeat) web.held_keys.push_back({event->code, key});
    return EM_TRUE;  // handled: no scrolling, no browser shortcut
}

uint32_t mouse_flags() {
    return web.buttons | (web.shift ? (uint32_t)MK_SHIFT : 0u) | (web.control ? (uint32_t)MK_CONTROL : 0u);
}

uint32_t button_flag(unsigned short button) {
    return button == 0 ? (uint32_t)MK_LBUTTON : button == 2 ? (uint32_t)MK_RBUTTON : 0u;
}

void post_button(uint32_t flag, bool down) {
    uint32_t message;
    if (flag == MK_LBUTTON) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    else message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (down) web.buttons |= flag;
    else web.buttons &= ~flag;
    web.pending.push_back({message, mouse_flags(), 0, 0, 0});
}

// One release per press: the window's listener, the canvas's, a lost focus
// and a hidden page may each see the same release; the first posts it.
void release_button(uint32_t flag) {
    if (!(web.buttons & flag)) return;
    post_button(flag, false);
    if (!web.buttons) web.dragging = false;
}

void release_everything() {
    for (const HeldKey& held : web.held_keys) post_key_up(held);
    web.held_keys.clear();
    release_button(MK_LBUTTON);
    release_button(MK_RBUTTON);
    web.shift = false;
    web.control = false;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
    release_everything();
    return EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (event->hidden) release_everything();
    return EM_FALSE;
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void*) {
    web.shift = event->shiftKey;
    web.control = event->ctrlKey;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        double dx = 0, dy = 0;
        if (web.locked) {
            dx = event->movementX;
            dy = event->movementY;
        } else if (web.dragging) {
            dx = event->clientX - web.last_x;
            dy = event->clientY - web.last_y;
        }
        web.last_x = event->clientX;
        web.last_y = event->clientY;
        if (dx != 0 || dy != 0) web.pending.push_back({WM_MOUSEMOVE, mouse_flags(), 0, dx, dy});
        return EM_FALSE;
    }
    const uint32_t flag = button_flag(event->button);
    if (!flag) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        web.last_x = event->clientX;
        web.last_y = event->clientY;
        web.dragging = true;
        if (!(web.buttons & flag)) post_button(flag, true);
    } else {
        release_button(flag);
    }
    return EM_TRUE;
}

// A release outside the canvas still ends the drag.
EM_BOOL on_window_mouse_up(int, const EmscriptenMouseEvent* event, void*) {
    if (const uint32_t flag = button_flag(event->button)) release_button(flag);
    return EM_FALSE;
}

EM_BOOL on_pointer_lock(int, const EmscriptenPointerlockChangeEvent* event, void*) {
    web.locked = event->isActive;
    return EM_FALSE;
}

// Canvas pixels per page pixel, from the canvas's drawn size on the page.
EM_JS(double, canvas_pixels_per_page_pixel, (), {
    var canvas = Module['canvas'];
    var shown = canvas.getBoundingClientRect().width;
    return shown > 0 ? canvas.width / shown : 1;
});

OsPoint clamp_to_confinement(OsPoint p) {
    if (const OsRect* clip = cursor_clip_rect()) {
        p.x = std::clamp(p.x, clip->left, std::max(clip->left, clip->right - 1));
        p.y = std::clamp(p.y, clip->top, std::max(clip->top, clip->bottom - 1));
    }
    return p;
}

// What reached the program, for a page that asks to hear of it (its tests).
EM_JS(void, note_input, (uint32_t message, uint32_t code), {
    if (Module['onInput']) Module['onInput'](message, code);
});

// The next path the page put in its file system for the program to open,
// copied into path; 0 when there is none, or when it does not fit (then it
// is dropped and the page hears why).
EM_JS(int32_t, take_page_file, (char* path, int32_t size), {
    var files = Module['riplaFiles'];
    if (!files || files.length == 0) return 0;
    var name = files.shift();
    var bytes = new TextEncoder().encode(name);
    if (bytes.length + 1 > size || bytes.indexOf(0) >= 0) {
        if (Module['onFileRefused']) Module['onFileRefused'](name);
        return 0;
    }
    HEAPU8.set(bytes, path);
    HEAPU8[path + bytes.length] = 0;
    return 1;
});

void post_page_files(WindowRecord* window) {
    char path[4096];
    while (take_page_file(path, (int32_t)sizeof path)) os_post_dropped_file(window->handle, path);
}

void web_pump_events() {
    WindowRecord* window = newest_window();
    if (window) post_page_files(window);
    if (web.pending.empty()) return;
    std::vector<PendingEvent> events;
    events.swap(web.pending);
    if (!window) return;
    const double scale = canvas_pixels_per_page_pixel();
    for (const PendingEvent& e : events) {
        switch (e.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
            queue_post(window->handle, e.message, e.code, (intptr_t)e.lparam, nullptr);
            break;
        case WM_MOUSEMOVE: {
            web.rest_x += e.dx * scale;
            web.rest_y += e.dy * scale;
            const double step_x = std::trunc(web.rest_x), step_y = std::trunc(web.rest_y);
            web.rest_x -= step_x;
            web.rest_y -= step_y;
            if (step_x == 0 && step_y == 0) break;
            web.pointer = clamp_to_confinement(
                {web.pointer.x + (int32_t)step_x, web.pointer.y + (int32_t)step_y});
            queue_post(window->handle, WM_MOUSEMOVE, e.code,
                       os_make_lparam(web.pointer.x, web.pointer.y), &web.pointer);
            break;
        }
        default:
            queue_post(window->handle, e.message, e.code,
                       os_make_lparam(web.pointer.x, web.pointer.y), nullptr);
            break;
        }
        if (e.message != WM_MOUSEMOVE) note_input(e.message, e.code);
    }
}

void web_warp_cursor(int32_t x, int32_t y) {
    web.pointer = {x, y};
    web.rest_x = web.rest_y = 0;
}

EM_JS(void, show_canvas, (int width, int height), {
    var canvas = Module['canvas'];
    if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
    }
    if (Module['onDisplay']) Module['onDisplay'](width, height);
});

EM_JS(void, put_frame, (const void* rgba, int width, int height), {
    var canvas = Module['canvas'];
    if (!Module.frameContext) Module.frameContext = canvas.getContext('2d');
    var image = Module.frameImage;
    if (!image || image.width != width || image.height != height) {
        image = Module.frameImage = Module.frameContext.createImageData(width, height);
    }
    // A copy: the threaded build's memory is shared, which image data may not be.
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    Module.frameContext.putImageData(image, 0, 0);
    if (Module['onFrame']) Module['onFrame']();
});

void web_present(WindowRecord* window, const uint16_t* pixels, int32_t width, int32_t height,
                 int32_t stride, int32_t) {
    if (web.image_width != width || web.image_height != height) {
        web.image_width = width;
        web.image_height = height;
        window->rect = {0, 0, width, height};
        show_canvas(width, height);
    }
    const uint32_t* table = rgba_of_565();
    web.rgba.resize((size_t)width * (size_t)height);
    uint32_t* out = web.rgba.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* row = pixels + (size_t)y * (size_t)stride;
        for (int32_t x = 0; x < width; ++x) *out++ = table[row[x]];
    }
    put_frame(web.rgba.data(), width, height);
}

// The page's own dialogs: alert for a box with OK alone, confirm for OK and
// Cancel. The page hears of each box too, to show it beside the canvas.
EM_JS(int, page_dialog, (const char* text, const char* caption, const char* kind, int has_cancel), {
    var t = UTF8ToString(text), c = UTF8ToString(caption), k = UTF8ToString(kind);
    if (document.pointerLockElement) document.exitPointerLock();
    if (Module['onMessageBox']) Module['onMessageBox'](c, k, t);
    var line = c + ' [' + k + ']: ' + t;
    if (has_cancel) return confirm(line) ? 1 : 2;
    alert(line);
    return 1;
});

int web_show_message_box(OsWindow*, const char* text, const char* caption, uint32_t flags) {
    const char* kind = "information";
    if ((flags & 0xF0u) == MB_ICONERROR) kind = "error";
    if ((flags & 0xF0u) == MB_ICONQUESTION) kind = "question";
    // The dialog takes the releases of what is held now.
    release_everything();
    return page_dialog(text, caption, kind, (flags & 0x0Fu) == MB_OKCANCEL ? 1 : 0);
}

EM_JS(void, page_title, (const char* title), {
    var text = UTF8ToString(title);
    document.title = text;
    if (Module['onTitle']) Module['onTitle'](text);
});

void web_set_title(WindowRecord* window) { page_title(window->title.c_str()); }

EM_JS(void, page_display_size, (int32_t* width, int32_t* height), {
    HEAP32[width >> 2] = screen.width;
    HEAP32[height >> 2] = screen.height;
});

void web_display_size(int32_t* width, int32_t* height) { page_display_size(width, height); }

int web_create_window(WindowRecord* window) {
    // The canvas takes keys once it has the focus; the page gives it the focus.
    emscripten_set_keydown_callback(CANVAS, nullptr, EM_TRUE, on_key);
    emscripten_set_keyup_callback(CANVAS, nullptr, EM_TRUE, on_key);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(CANVAS, nullptr, EM_TRUE, on_mouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE,
                                    on_window_mouse_up);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                              on_pointer_lock);
    emscripten_set_blur_callback(CANVAS, nullptr, EM_TRUE, on_blur);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_blur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on_visibility);
    window->native = &web;
    return 1;
}

void web_destroy_window(WindowRecord* window) {
    emscripten_html5_remove_all_event_listeners();
    window->native = nullptr;
}

void web_stop() {
    emscripten_html5_remove_all_event_listeners();
    web = WebState{};
}

const OsBackend WEB = {
    .name = "web",
    .closes_when_input_ends = false,
    .stop = web_stop,
    .display_size = web_display_size,
    .create_window = web_create_window,
    .destroy_window = web_destroy_window,
    .show_window = nullptr,
    .pump_events = web_pump_events,
    .show_message_box = web_show_message_box,
    .present = web_present,
    .query_cursor = nullptr,
    .warp_cursor = web_warp_cursor,
    .confine_cursor = nullptr,
    .set_cursor_visible = nullptr,
    .set_capture = nullptr,
    .set_title = web_set_title,
};

// Resumes the program at the next animation frame, or as soon as the page
// has handled its events when the program does not wait for the retrace.
EM_JS(void, wait_for_page, (int32_t vsync), {
    Asyncify.handleSleep(function(wake) {
        if (vsync) {
            requestAnimationFrame(function() { wake(); });
        } else {
            if (!Module.turnChannel) {
                Module.turnChannel = new MessageChannel();
                Module.turnChannel.port1.onmessage = function() { Module.turnWake(); };
            }
            Module.turnWake = wake;
            Module.turnChannel.port2.postMessage(0);
        }
    });
    // Once suspended, main no longer returns to the runtime that started
    // it: the page hears of its end (and exit status) from here, and of a
    // fault that stops it.
    if (!Module.endWatched && Asyncify.currData) {
        Module.endWatched = true;
        Asyncify.whenDone().then(function(status) {
            if (Module['onExit']) Module['onExit'](status);
        }, function(error) {
            if (Module['onStop']) Module['onStop'](error);
        });
    }
});

}  // namespace

const OsBackend* web_backend() { return &WEB; }

void web_yield_after_present(int32_t vsync) { wait_for_page(vsync); }
