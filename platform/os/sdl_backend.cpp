// A real window through SDL2. The image is shown scaled to fit the window,
// centred, and the mouse is reported in the image's pixels, as if the
// monitor had switched to the image's resolution. Before the first frame
// the two spaces are the same.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/os/backend.h"
#include "platform/os/cursor.h"
#include "platform/os/message_queue.h"
#include "platform/os/sdl_keymap.h"
#include "platform/os/window_registry.h"

namespace {

// SDL's reason for a failure, on standard error once per kind of failure:
// a failing present would otherwise say the same every frame.
enum SdlFailure { FAIL_WINDOW, FAIL_RENDERER, FAIL_TEXTURE, FAIL_PRESENT, FAIL_KINDS };
void report_sdl_failure(SdlFailure kind, const char* what) {
    static bool reported[FAIL_KINDS] = {};
    if (reported[kind]) return;
    reported[kind] = true;
    std::fprintf(stderr, "sdl: %s failed: %s\n", what, SDL_GetError());
}

struct SdlWindow {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;     // the frame, RGB565; remade when the frame size changes
    int32_t texture_width;
    int32_t texture_height;
    int32_t vsync;            // the last frame's; -1 before the first frame
    Uint64 next_present;      // performance-counter time of the next paced frame; 0: none yet
};

// Set by sdl_backend_start; the image size by every present, the warp by every warp.
struct SdlState {
    bool fullscreen = false;
    bool quit_before_window = false;  // a quit (Ctrl+C) before there was a window to close
    int32_t image_width = 0;   // pixels of the last frame; 0 before the first
    int32_t image_height = 0;
    // Where the last warp put the pointer, in window and in image pixels. A
    // shrunk image maps several image pixels to one window pixel; reading
    // back a pointer that has not moved gives the position it was warped to.
    bool warped = false;
    int window_x = 0, window_y = 0;
    OsPoint image = {0, 0};
    // Until the pointer has been inside the focused window (full screen: until
    // it has moved), where it lies says nothing about where the user looks.
    bool pointer_entered = false;
    bool start_seen = false;
    int start_x = 0, start_y = 0;  // full screen: the pointer when first read
};
SdlState sdl;

std::string start_error;

SdlWindow* native_of(WindowRecord* window) {
    return window ? (SdlWindow*)window->native : nullptr;
}

// Scale and offset of the image inside an area, scaled to fit and centred.
struct Fit {
    double scale;
    double x, y;
};

Fit fit_image(int area_width, int area_height) {
    if (sdl.image_width <= 0 || sdl.image_height <= 0 || area_width <= 0 || area_height <= 0) {
        return {1.0, 0.0, 0.0};
    }
    const double scale = std::min((double)area_width / sdl.image_width,
                                  (double)area_height / sdl.image_height);
    return {scale, (area_width - sdl.image_width * scale) / 2.0,
            (area_height - sdl.image_height * scale) / 2.0};
}

Fit window_fit(SDL_Window* window) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return fit_image(width, height);
}

OsPoint image_from_window(SDL_Window* window, int x, int y) {
    const Fit fit = window_fit(window);
    return {(int32_t)std::floor((x - fit.x) / fit.scale), (int32_t)std::floor((y - fit.y) / fit.scale)};
}

// The window pixel at the centre of an image pixel.
void window_from_image(int* x, int* y, SDL_Window* window, OsPoint p) {
    const Fit fit = window_fit(window);
    *x = (int)std::floor(fit.x + (p.x + 0.5) * fit.scale);
    *y = (int)std::floor(fit.y + (p.y + 0.5) * fit.scale);
}

void apply_confinement(const OsRect* rect) {
    SdlWindow* native = native_of(newest_window());
    if (!native) return;
    if (!rect) {
        SDL_SetWindowMouseRect(native->window, nullptr);
        return;
    }
    const Fit fit = window_fit(native->window);
    int width = 0, height = 0;
    SDL_GetWindowSize(native->window, &width, &height);
    const int left = std::max(0, (int)std::floor(fit.x + rect->left * fit.scale));
    const int top = std::max(0, (int)std::floor(fit.y + rect->top * fit.scale));
    const int right = std::min(width, (int)std::ceil(fit.x + rect->right * fit.scale));
    const int bottom = std::min(height, (int)std::ceil(fit.y + rect->bottom * fit.scale));
    if (right <= left || bottom <= top) {
        SDL_SetWindowMouseRect(native->window, nullptr);
        return;
    }
    const SDL_Rect area = {left, top, right - left, bottom - top};
    SDL_SetWindowMouseRect(native->window, &area);
}

// The pointer state follows the application's, also after the window or
// the image changed.
bool has_focus(const SdlWindow* native) {
    return (SDL_GetWindowFlags(native->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void apply_pointer_state() {
    apply_confinement(cursor_clip_rect());
    SDL_ShowCursor(cursor_show_count() >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

void sdl_stop() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    sdl = SdlState{};
}

void sdl_display_size(int32_t* width, int32_t* height) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) bounds = {0, 0, 0, 0};
    *width = bounds.w;
    *height = bounds.h;
}

int sdl_create_window(WindowRecord* window) {
    const OsRect r = window->rect;
    SDL_Window* sdl_window =
        SDL_CreateWindow(window->title.c_str(), r.left, r.top, std::max(1, r.right - r.left),
                         std::max(1, r.bottom - r.top),
                         // Windowed, the window manager's frame gives the user a close button.
                         SDL_WINDOW_HIDDEN | (sdl.fullscreen ? SDL_WINDOW_BORDERLESS : 0));
    if (!sdl_window) {
        report_sdl_failure(FAIL_WINDOW, "creating the window");
        return 0;
    }
    // The frame is drawn on the CPU already; showing it is one scaled copy, which
    // SDL's software renderer does without OpenGL (whose software driver hung now
    // and then at the first present under a virtual X server).
    SDL_Renderer* renderer = SDL_CreateRenderer(sdl_window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        report_sdl_failure(FAIL_RENDERER, "creating the renderer");
        SDL_DestroyWindow(sdl_window);
        return 0;
    }
    SDL_SetWindowData(sdl_window, "os", window->handle);
    window->native = new SdlWindow{sdl_window, renderer, nullptr, 0, 0, -1, 0};
    return 1;
}

void sdl_destroy_window(WindowRecord* window) {
    SdlWindow* native = native_of(window);
    if (!native) return;
    if (native->texture) SDL_DestroyTexture(native->texture);
    SDL_DestroyRenderer(native->renderer);
    SDL_DestroyWindow(native->window);
    delete native;
    window->native = nullptr;
}

// The window's rectangle as the window system placed and sized it.
void read_window_rect(WindowRecord* window, const SdlWindow* native) {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(native->window, &x, &y);
    SDL_GetWindowSize(native->window, &width, &height);
    window->rect = {x, y, x + width, y + height};
}

void sdl_show_window(WindowRecord* window, bool) {
    SdlWindow* native = native_of(window);
    if (!native) return;
    const OsRect r = window->rect;
    SDL_SetWindowPosition(native->window, r.left, r.top);
    SDL_SetWindowSize(native->window, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
    SDL_ShowWindow(native->window);
    if (sdl.fullscreen) {
        SDL_SetWindowFullscreen(native->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_RaiseWindow(native->window);
    read_window_rect(window, native);
    apply_pointer_state();
    if (sdl.quit_before_window) {
        sdl.quit_before_window = false;
        post_close_request(window->handle);
    }
}

// The window an event names; input that no window claims goes to the application's.
WindowRecord* window_of_event(Uint32 window_id) {
    if (SDL_Window* sdl_window = SDL_GetWindowFromID(window_id)) {
        if (WindowRecord* window = find_window((OsWindow*)SDL_GetWindowData(sdl_window, "os"))) {
            return window;
        }
    }
    return newest_window();
}

uintptr_t mouse_key_flags(Uint32 buttons) {
    uintptr_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (SDL_GetModState() & KMOD_SHIFT) flags |= MK_SHIFT;
    if (SDL_GetModState() & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

void post_key(const SDL_KeyboardEvent& key) {
    WindowRecord* window = window_of_event(key.windowID);
    if (!window) return;
    const bool down = key.type == SDL_KEYDOWN;
    if (down && key.keysym.sym == SDLK_F4 && (key.keysym.mod & KMOD_ALT)) {
        post_close_request(window->handle);
        return;
    }
    const uint32_t code = sdl_virtual_key(key.keysym.sym);
    if (!code) return;
    // Repeat count 1, the scan code, "was down" for repeats and releases,
    // "being released" for releases.
    uint32_t lparam = 1u | ((uint32_t)key.keysym.scancode & 0xFFu) << 16;
    if (!down || key.repeat) lparam |= 1u << 30;
    if (!down) lparam |= 1u << 31;
    queue_post(window->handle, down ? WM_KEYDOWN : WM_KEYUP, code, (intptr_t)lparam, nullptr);
}

void post_mouse(uint32_t message, Uint32 window_id, int x, int y, Uint32 buttons) {
    WindowRecord* window = window_of_event(window_id);
    SdlWindow* native = native_of(window);
    if (!native) return;
    const OsPoint p = image_from_window(native->window, x, y);
    queue_post(window->handle, message, mouse_key_flags(buttons), os_make_lparam(p.x, p.y),
               nullptr);
}

void sdl_warp_cursor(int32_t x, int32_t y);

void sdl_pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            if (WindowRecord* window = newest_window()) post_close_request(window->handle);
            else sdl.quit_before_window = true;
            break;
        case SDL_WINDOWEVENT: {
            WindowRecord* window = window_of_event(event.window.windowID);
            if (!window) break;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) post_close_request(window->handle);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) window->needs_paint = true;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) apply_pointer_state();
            // Back in focus, the pointer returns to where the program left it, so
            // the first frame does not turn the view by the way it came in.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && sdl.warped) {
                sdl_warp_cursor(sdl.image.x, sdl.image.y);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            post_key(event.key);
            break;
        case SDL_DROPFILE: {
            // The window the file was dropped on; the newest when SDL names none.
            WindowRecord* window = window_of_event(event.drop.windowID);
            if (!window) window = newest_window();
            if (window && event.drop.file) os_post_dropped_file(window->handle, event.drop.file);
            SDL_free(event.drop.file);
            break;
        }
        case SDL_MOUSEMOTION:
            post_mouse(WM_MOUSEMOVE, event.motion.windowID, event.motion.x, event.motion.y,
                       event.motion.state);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = event.button;
            const bool down = b.type == SDL_MOUSEBUTTONDOWN;
            const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
            if (b.button == SDL_BUTTON_LEFT) {
                post_mouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, b.windowID, b.x, b.y, buttons);
            } else if (b.button == SDL_BUTTON_RIGHT) {
                post_mouse(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, b.windowID, b.x, b.y, buttons);
            }
            break;
        }
        default:
            break;
        }
    }
}

int sdl_show_message_box(OsWindow* owner, const char* text, const char* caption, uint32_t flags) {
    const bool has_cancel = (flags & 0x0Fu) == MB_OKCANCEL;
    Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
    if ((flags & 0xF0u) == MB_ICONERROR) icon = SDL_MESSAGEBOX_ERROR;
    if ((flags & 0xF0u) == MB_ICONQUESTION) icon = SDL_MESSAGEBOX_WARNING;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
             (has_cancel ? 0u : (Uint32)SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT),
         IDOK, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"},
    };
    SdlWindow* parent = native_of(find_window(owner));
    const SDL_MessageBoxData box = {icon | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                    parent ? parent->window : nullptr,
                                    caption,
                                    text,
                                    has_cancel ? 2 : 1,
                                    buttons,
                                    nullptr};
    // The pointer must be able to reach the box.
    apply_confinement(nullptr);
    SDL_ShowCursor(SDL_ENABLE);
    int chosen = -1;
    const int shown = SDL_ShowMessageBox(&box, &chosen);
    apply_pointer_state();
    if (shown != 0) return 0;
    if (chosen == IDOK || chosen == IDCANCEL) return chosen;
    return has_cancel ? IDCANCEL : IDOK;  // closed without a button
}

// Software presenting has no vertical sync: with vsync on, frames are shown on
// a beat of the display's refresh rate instead. A late frame restarts the beat.
void pace_to_refresh(SdlWindow* native) {
    SDL_DisplayMode mode;
    const int hz = SDL_GetWindowDisplayMode(native->window, &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : 60;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = frequency / (Uint64)hz;
    Uint64 now = SDL_GetPerformanceCounter();
    if (native->next_present == 0 || now > native->next_present + period) {
        native->next_present = now;
    }
    while (now < native->next_present) {
        const Uint64 wait_ms = (native->next_present - now) * 1000 / frequency;
        if (wait_ms > 0) SDL_Delay((Uint32)wait_ms);
        else break;
        now = SDL_GetPerformanceCounter();
    }
    native->next_present += period;
}

void sdl_present(WindowRecord* window, const uint16_t* pixels, int32_t width, int32_t height,
                 int32_t stride, int32_t vsync) {
    SdlWindow* native = native_of(window);
    if (!native) return;
    native->vsync = vsync ? 1 : 0;
    if (!native->texture || native->texture_width != width || native->texture_height != height) {
        if (native->texture) SDL_DestroyTexture(native->texture);
        native->texture = SDL_CreateTexture(native->renderer, SDL_PIXELFORMAT_RGB565,
                                            SDL_TEXTUREACCESS_STREAMING, width, height);
        native->texture_width = native->texture ? width : 0;
        native->texture_height = native->texture ? height : 0;
        if (!native->texture) {
            report_sdl_failure(FAIL_TEXTURE, "creating the texture");
            return;
        }
    }
    if (sdl.image_width != width || sdl.image_height != height) {
        sdl.image_width = width;
        sdl.image_height = height;
        sdl.warped = false;
        // Windowed, the window follows the display mode the program chose.
        if (!sdl.fullscreen) {
            SDL_SetWindowSize(native->window, width, height);
            read_window_rect(window, native);
        }
        apply_pointer_state();
    }
    if (SDL_UpdateTexture(native->texture, nullptr, pixels, stride * (int)sizeof(uint16_t)) != 0)
        report_sdl_failure(FAIL_PRESENT, "presenting");
    int out_width = 0, out_height = 0;
    SDL_GetRendererOutputSize(native->renderer, &out_width, &out_height);
    const Fit fit = fit_image(out_width, out_height);
    const SDL_Rect target = {(int)std::lround(fit.x), (int)std::lround(fit.y),
                             (int)std::lround(width * fit.scale),
                             (int)std::lround(height * fit.scale)};
    SDL_SetRenderDrawColor(native->renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(native->renderer) != 0 || SDL_RenderCopy(native->renderer, native->texture, nullptr, &target) != 0)
        report_sdl_failure(FAIL_PRESENT, "presenting");
    if (native->vsync) pace_to_refresh(native);
    SDL_RenderPresent(native->renderer);  // returns nothing to check
}

// The real pointer in the window's pixels.
void pointer_in_window(const SdlWindow* native, int* x, int* y) {
    int global_x = 0, global_y = 0, window_x = 0, window_y = 0;
    SDL_GetGlobalMouseState(&global_x, &global_y);
    SDL_GetWindowPosition(native->window, &window_x, &window_y);
    *x = global_x - window_x;
    *y = global_y - window_y;
}

// Whether the user has taken the pointer: windowed, it has been inside the
// focused window since the first frame; full screen, it has moved from where it was at the start
// other than by a warp.
bool pointer_taken(const SdlWindow* native, int x, int y) {
    if (sdl.pointer_entered) return true;
    if (sdl.fullscreen) {
        if (!sdl.start_seen) {
            sdl.start_seen = true;
            sdl.start_x = x;
            sdl.start_y = y;
        }
        const bool moved = x != sdl.start_x || y != sdl.start_y;
        const bool at_warp = sdl.warped && x == sdl.window_x && y == sdl.window_y;
        sdl.pointer_entered = moved && !at_warp;
    } else if (sdl.image_width > 0) {
        // Before the first frame the window may still cover the screen; it
        // takes the image's size then.
        int width = 0, height = 0;
        SDL_GetWindowSize(native->window, &width, &height);
        sdl.pointer_entered = has_focus(native) && x >= 0 && y >= 0 && x < width && y < height;
    }
    return sdl.pointer_entered;
}

int sdl_query_cursor(OsPoint* out) {
    SdlWindow* native = native_of(newest_window());
    if (!native) return 0;
    int x = 0, y = 0;
    pointer_in_window(native, &x, &y);
    // Not yet the user's: where the program put it, else the centre of the
    // confinement (the screen the program draws), so the mouse look turns nothing.
    if (!pointer_taken(native, x, y)) {
        const OsRect* clip = cursor_clip_rect();
        int width = sdl.image_width, height = sdl.image_height;
        if (width <= 0 || height <= 0) SDL_GetWindowSize(native->window, &width, &height);
        if (sdl.warped) *out = sdl.image;
        else if (clip) *out = {(clip->left + clip->right) / 2, (clip->top + clip->bottom) / 2};
        else *out = {width / 2, height / 2};
        return 1;
    }
    // Without the focus the pointer belongs to the user: report it where the
    // program last put it, so the mouse look stands still.
    if (sdl.warped && (!has_focus(native) || (x == sdl.window_x && y == sdl.window_y))) {
        *out = sdl.image;
    } else {
        *out = image_from_window(native->window, x, y);
    }
    return 1;
}

void sdl_warp_cursor(int32_t x, int32_t y) {
    WindowRecord* window = newest_window();
    SdlWindow* native = native_of(window);
    if (!native || !window->visible) return;
    sdl.image = {x, y};
    window_from_image(&sdl.window_x, &sdl.window_y, native->window, sdl.image);
    sdl.warped = true;
    if (!has_focus(native)) return;
    // SDL does not warp a pointer held by X pointer barriers, which is how it
    // confines; lift the confinement around the warp.
    SDL_SetWindowMouseRect(native->window, nullptr);
    SDL_WarpMouseInWindow(native->window, sdl.window_x, sdl.window_y);
    apply_confinement(cursor_clip_rect());
}

void sdl_set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void sdl_set_capture(bool captured) { SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE); }

void sdl_set_title(WindowRecord* window) {
    if (SdlWindow* native = native_of(window)) SDL_SetWindowTitle(native->window, window->title.c_str());
}

const OsBackend SDL_BACKEND = {
    .name = "sdl",
    .closes_when_input_ends = false,
    .stop = sdl_stop,
    .display_size = sdl_display_size,
    .create_window = sdl_create_window,
    .destroy_window = sdl_destroy_window,
    .show_window = sdl_show_window,
    .pump_events = sdl_pump_events,
    .show_message_box = sdl_show_message_box,
    .present = sdl_present,
    .query_cursor = sdl_query_cursor,
    .warp_cursor = sdl_warp_cursor,
    .confine_cursor = apply_confinement,
    .set_cursor_visible = sdl_set_cursor_visible,
    .set_capture = sdl_set_capture,
    .set_title = sdl_set_title,
};

}  // namespace

const OsBackend* sdl_backend_start(bool fullscreen, const char** error) {
    // A full-screen window that loses focus to a message box must stay up.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // No OpenGL behind the software renderer's window surface either.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        start_error = std::string("couldn't start SDL video: ") + SDL_GetError();
        *error = start_error.c_str();
        return nullptr;
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        start_error = "SDL video has no display";
        *error = start_error.c_str();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    sdl = SdlState{};
    sdl.fullscreen = fullscreen;
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return &SDL_BACKEND;
}
