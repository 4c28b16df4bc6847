// A line the console shows under the statistics for a few seconds, telling
// how a command the user gave turned out (a save). Written by the key
// commands, read by the frame text, both on the one thread.
#pragma once

#include <cstdint>

constexpr uint32_t STATUS_MESSAGE_MS = 4000;   // how long a message stays
constexpr int32_t STATUS_MESSAGE_SIZE = 160;   // terminator included; longer text is cut

struct StatusMessage {
    char text[STATUS_MESSAGE_SIZE];  // empty until the first message
    uint32_t shown_at_ms;            // os_time_ms() when it was set
};

extern StatusMessage status_message;

// printf-style; replaces any message still showing.
void show_status_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message while it is due at now_ms (the clock wraps), else nullptr.
const char* due_status_message(uint32_t now_ms);
