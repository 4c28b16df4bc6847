/*
 * Stores one formatted status line together with its time, and hands it out until it expires.
 */
#include "app/status_message.h"

#include <cstdarg>
#include <cstdio>

#include "platform/os/os.h"

StatusMessage status_message = {};

void show_status_message(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(status_message.text, sizeof status_message.text, format, arguments);
    va_end(arguments);
    status_message.shown_at_ms = os_time_ms();
}

const char* due_status_message(uint32_t now_ms) {
    // Unsigned subtraction survives the clock wrapping: a message shown at 4294967000 is still due
    // at 300, since the difference is 596.
    if (status_message.text[0] == '\0' || now_ms - status_message.shown_at_ms >= STATUS_MESSAGE_MS)
        return nullptr;
    return status_message.text;
}
