// Start and stop: reads the environment, loads the input script and picks
// the backend. Bad settings are reported here, before any window exists.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/backend.h"
#include "platform/os/clock.h"
#include "platform/os/cursor.h"
#include "platform/os/frame_sums.h"
#include "platform/os/message_queue.h"
#include "platform/os/script_replay.h"
#include "platform/os/window_registry.h"

namespace {

// Set by os_start, cleared by os_stop.
const OsBackend* running = nullptr;

// An empty variable counts as unset, so "VAR= program" switches a setting off.
const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] ? value : nullptr;
}

// Accepts decimal digits only, so signs, spaces and fractions fail; leading zeros are fine. The
// overflow check runs after each digit: "4294967296" passes 429496729, then reaches 4294967296 >
// UINT32_MAX and returns 0. On failure *out is left as it was.
int parse_frame_ms(uint32_t* out, const char* text) {
    uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        value = value * 10 + (uint64_t)(*c - '0');
        if (value > UINT32_MAX) return 0;
    }
    *out = (uint32_t)value;
    return 1;
}

// Appends the whole file to *out and returns 0 if it can't be opened or a read fails.
int read_file(std::string* out, const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    // fclose may change errno, so it is saved and restored to let the caller's strerror report the
    // read failure itself.
    const int saved_errno = errno;
    std::fclose(file);
    errno = saved_errno;
    return failed ? 0 : 1;
}

// Prints the path and the reason, or for a parse error "path:line: message". The events are
// installed as an active script only once the whole file has parsed.
int load_script(const char* path) {
    std::string text;
    if (!read_file(&text, path)) {
        std::fprintf(stderr, "%s: can't read the input script (%s)\n", path, std::strerror(errno));
        return 0;
    }
    ScriptParse parse;
    if (!parse_input_script(&parse, text)) {
        std::fprintf(stderr, "%s:%d: %s\n", path, (int)parse.error_line, parse.error.c_str());
        return 0;
    }
    script_replay_start(std::move(parse.events), true);
    return 1;
}

// The backend with a real window: SDL on a desktop, the page in a browser.
#ifdef __EMSCRIPTEN__
constexpr const char* WINDOW_BACKEND = "web";
const OsBackend* window_backend_start(bool, const char**) { return web_backend(); }
bool display_reachable() { return true; }
#else
constexpr const char* WINDOW_BACKEND = "sdl";
const OsBackend* window_backend_start(bool fullscreen, const char** error) {
    return sdl_backend_start(fullscreen, error);
}
// Either variable set and non-empty counts as a reachable display server.
bool display_reachable() { return setting("DISPLAY") || setting("WAYLAND_DISPLAY"); }
#endif

}  // namespace

const OsBackend* current_backend() { return running; }

// Stopping first means a second start begins from reset state. Each setting is checked in turn and
// the first bad one ends the start with one line on stderr.
int os_start() {
    os_stop();

    const char* platform = setting("RIPLA_PLATFORM");
    if (platform && std::strcmp(platform, WINDOW_BACKEND) != 0 &&
        std::strcmp(platform, "headless") != 0) {
        std::fprintf(stderr, "RIPLA_PLATFORM: unknown backend '%s' (%s or headless)\n", platform,
                     WINDOW_BACKEND);
        return 0;
    }
    uint32_t frame_ms = 0;
    const char* frame_ms_text = setting("RIPLA_FRAME_MS");
    if (frame_ms_text && !parse_frame_ms(&frame_ms, frame_ms_text)) {
        std::fprintf(stderr,
                     "RIPLA_FRAME_MS: '%s' is not a whole number of milliseconds "
                     "(0 to 4294967295)\n",
                     frame_ms_text);
        return 0;
    }
    const char* fullscreen_text = setting("RIPLA_FULLSCREEN");
    if (fullscreen_text && std::strcmp(fullscreen_text, "0") != 0 &&
        std::strcmp(fullscreen_text, "1") != 0) {
        std::fprintf(stderr, "RIPLA_FULLSCREEN: '%s' is neither 0 nor 1\n", fullscreen_text);
        return 0;
    }
    // The value has already been checked to be "0" or "1", so only "1" turns full screen on.
    const bool fullscreen = fullscreen_text && fullscreen_text[0] == '1';
    const char* window_text = setting("RIPLA_WINDOW");
    if (window_text && std::strcmp(window_text, "refuse") != 0) {
        std::fprintf(stderr, "RIPLA_WINDOW: '%s' is not 'refuse'\n", window_text);
        return 0;
    }
    // Any value that gets here is "refuse", so its presence alone decides.
    window_registry_refuse_windows(window_text != nullptr);
    const char* script_path = setting("RIPLA_SCRIPT");
    if (script_path && !load_script(script_path)) return 0;

    const char* sums_path = setting("RIPLA_FRAME_SUMS");
    if (sums_path && !frame_sums_start(sums_path)) {
        std::fprintf(stderr, "RIPLA_FRAME_SUMS: can't write '%s' (%s)\n", sums_path,
                     std::strerror(errno));
        // The script is already installed at this point, so it is dropped again before failing.
        script_replay_stop();
        return 0;
    }

    const OsBackend* backend = nullptr;
    const char* window_error = nullptr;
    // An explicit headless request always succeeds. An explicit window backend that can't start
    // fails the whole start. With no setting at all, a missing or failing display falls back to
    // headless with a note.
    if (platform && std::strcmp(platform, "headless") == 0) {
        backend = headless_backend();
    } else if (platform) {
        backend = window_backend_start(fullscreen, &window_error);
        if (!backend) {
            // Both the script and the frame-sum file were started above, so both are stopped
            // before returning.
            std::fprintf(stderr, "RIPLA_PLATFORM=%s: %s\n", WINDOW_BACKEND, window_error);
            script_replay_stop();
            frame_sums_stop();
            return 0;
        }
    } else {
        if (display_reachable()) {
            backend = window_backend_start(fullscreen, &window_error);
        } else {
            window_error = "DISPLAY and WAYLAND_DISPLAY are unset";
        }
        if (!backend) {
            std::fprintf(stderr, "no display server reachable (%s); using the headless backend\n",
                         window_error);
            backend = headless_backend();
        }
    }
    // The clock is virtual whenever RIPLA_FRAME_MS was given, even as 0.
    clock_start(frame_ms_text != nullptr, frame_ms);
    // The backend becomes current only here, so on every failure path current_backend stays null.
    running = backend;
    return 1;
}

// Resets the queue, script, cursor, frame sums and clock, and returns the clock to real time. The
// current backend is cleared before its stop hook runs, so the hook runs with no current backend.
void os_stop() {
    window_registry_reset();
    queue_reset();
    script_replay_stop();
    cursor_reset();
    frame_sums_stop();
    clock_start(false, 0);
    const OsBackend* backend = running;
    running = nullptr;
    if (backend && backend->stop) backend->stop();
}

// Gives "" before the first start and after a stop.
const char* os_backend_name() { return running ? running->name : ""; }
