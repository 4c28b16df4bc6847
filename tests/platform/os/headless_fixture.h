// Runs the OS layer's headless backend inside a test: sets the environment,
// starts, opens one recording window and drives it like the application's
// message loop.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace headless_test {

// What the recording window saw, in order; "frame" marks each present of run_loop.
inline std::vector<std::string> seen;
// Called for every message before it is recorded; tests hang reactions here.
inline std::function<void(OsWindow*, uint32_t, uintptr_t)> on_message;
// When set, housekeeping (create, size, move, paint, destroy) is recorded too.
inline bool record_housekeeping = false;

inline std::string describe(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    char text[96];
    const int x = (int)(uint16_t)(lparam & 0xFFFF);
    const int y = (int)(int16_t)((lparam >> 16) & 0xFFFF);
    OsPoint cursor{};
    os_get_cursor_pos(&cursor);
    const char* mouse = nullptr;
    switch (message) {
    case WM_CREATE: return "create";
    case WM_DESTROY: return "destroy";
    case WM_SIZE: return "size";
    case WM_MOVE: return "move";
    case WM_PAINT: return "paint";
    case WM_CLOSE: return "close";
    case WM_SYSCOMMAND: return wparam == SC_CLOSE ? "sc_close" : "syscommand";
    case WM_KEYDOWN: std::snprintf(text, sizeof text, "keydown 0x%02X", (unsigned)wparam); return text;
    case WM_KEYUP: std::snprintf(text, sizeof text, "keyup 0x%02X", (unsigned)wparam); return text;
    case WM_DROPFILES: {
        const char* path = os_dropped_file(wparam);
        return std::string("drop ") + (path ? path : "(unknown)");
    }
    case WM_MOUSEMOVE: mouse = "mousemove"; break;
    case WM_LBUTTONDOWN: mouse = "ldown"; break;
    case WM_LBUTTONUP: mouse = "lup"; break;
    case WM_RBUTTONDOWN: mouse = "rdown"; break;
    case WM_RBUTTONUP: mouse = "rup"; break;
    default: std::snprintf(text, sizeof text, "0x%04X", message); return text;
    }
    std::snprintf(text, sizeof text, "%s %d,%d cursor %d,%d", mouse, x, y, cursor.x, cursor.y);
    return text;
}

inline bool is_housekeeping(uint32_t message) {
    return message == WM_CREATE || message == WM_DESTROY || message == WM_SIZE ||
           message == WM_MOVE || message == WM_PAINT;
}

inline intptr_t recording_proc(OsWindow* window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam) {
    if (on_message) on_message(window, message, wparam);
    if (record_housekeeping || !is_housekeeping(message)) {
        seen.push_back(describe(message, wparam, lparam));
    }
    if (message == WM_DESTROY) os_post_quit_message(0);
    return os_def_window_proc(window, message, wparam, lparam);
}

class HeadlessOs : public ::testing::Test {
protected:
    void SetUp() override {
        clear_environment();
        seen.clear();
        on_message = nullptr;
        record_housekeeping = false;
        // Per process: ctest runs tests of this fixture side by side.
        script_path = ::testing::TempDir() + "os_test_script_" + std::to_string(getpid()) + ".txt";
    }
    void TearDown() override {
        os_stop();
        clear_environment();
        on_message = nullptr;
        std::remove(script_path.c_str());
    }
    static void clear_environment() {
        for (const char* name : {"RIPLA_PLATFORM", "RIPLA_SCRIPT", "RIPLA_FRAME_MS",
                                 "RIPLA_FULLSCREEN"}) {
            unsetenv(name);
        }
    }
    // Starts headless with a script (when given) and a frame step (when given).
    int start(const char* script = nullptr, const char* frame_ms = nullptr) {
        setenv("RIPLA_PLATFORM", "headless", 1);
        if (script) {
            FILE* file = std::fopen(script_path.c_str(), "wb");
            std::fputs(script, file);
            std::fclose(file);
            setenv("RIPLA_SCRIPT", script_path.c_str(), 1);
        }
        if (frame_ms) setenv("RIPLA_FRAME_MS", frame_ms, 1);
        return os_start();
    }
    static OsWindow* open_window() {
        const OsWindowClass window_class = {CS_HREDRAW | CS_VREDRAW, recording_proc, "Test",
                                            "Test", 0, 0};
        os_register_class(&window_class);
        OsWindow* window = os_create_window(WS_EX_APPWINDOW, "Test", "Test", WS_POPUP, 0, 0, 100,
                                            100);
        os_show_window(window, SW_SHOWMAXIMIZED);
        os_update_window(window);
        return window;
    }
    // The application's loop: a frame whenever no message waits, until WM_QUIT
    // or max_frames. Returns the quit code, or -1 when the frames ran out.
    static int run_loop(int max_frames = 50) {
        const uint16_t pixel = 0;
        int frames = 0;
        for (;;) {
            OsMessage message;
            if (!os_peek_message(&message)) {
                if (frames++ == max_frames) return -1;
                seen.push_back("frame");
                os_present(&pixel, 1, 1, 1, 0);
                continue;
            }
            if (message.message == WM_QUIT) return (int)(intptr_t)message.wparam;
            os_translate_message(&message);
            os_dispatch_message(&message);
        }
    }

    std::string script_path;
};

}  // namespace headless_test
