// The process's message queue: posted messages in order, then the quit
// message, then the input script, then paint requests, then (headless) the
// close request that ends a run whose input has run out.
#include <deque>

#include "platform/os/backend.h"
#include "platform/os/message_queue.h"
#include "platform/os/script_replay.h"
#include "platform/os/window_registry.h"

namespace {

struct QueuedMessage {
    OsMessage message;
    bool moves_cursor;
    OsPoint cursor;  // where the cursor goes when the message is taken
};

// Written only by the functions of this file.
struct MessageQueue {
    std::deque<QueuedMessage> posted;
    bool quit_pending = false;
    int32_t quit_code = 0;
    bool ended_input = false;  // the close request for exhausted input was made
};
MessageQueue queue;

int take_posted(OsMessage* out) {
    if (queue.posted.empty()) return 0;
    QueuedMessage next = queue.posted.front();
    queue.posted.pop_front();
    if (next.moves_cursor) os_set_cursor_pos(next.cursor.x, next.cursor.y);
    *out = next.message;
    return 1;
}

}  // namespace

int queue_post(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam,
               const OsPoint* cursor_on_removal) {
    if (!find_window(window)) return 0;
    QueuedMessage queued{{window, message, wparam, lparam}, cursor_on_removal != nullptr, {}};
    if (cursor_on_removal) queued.cursor = *cursor_on_removal;
    queue.posted.push_back(queued);
    return 1;
}

int post_close_request(OsWindow* window) {
    return queue_post(window, WM_SYSCOMMAND, SC_CLOSE, 0, nullptr);
}

void queue_drop_window(OsWindow* window) {
    std::erase_if(queue.posted,
                  [window](const QueuedMessage& q) { return q.message.window == window; });
}

void queue_reset() { queue = MessageQueue{}; }

int os_post_message(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return queue_post(window, message, wparam, lparam, nullptr);
}

void os_post_quit_message(int32_t exit_code) {
    queue.quit_pending = true;
    queue.quit_code = exit_code;
}

int os_peek_message(OsMessage* out) {
    if (!out) return 0;
    const OsBackend* backend = current_backend();
    if (backend && backend->pump_events) backend->pump_events();
    if (take_posted(out)) return 1;
    if (queue.quit_pending) {
        queue.quit_pending = false;
        *out = {nullptr, WM_QUIT, (uintptr_t)(intptr_t)queue.quit_code, 0};
        return 1;
    }
    script_replay_on_idle();
    if (take_posted(out)) return 1;
    // Paint requests stay until the window validates its update region.
    if (WindowRecord* window = window_needing_paint()) {
        *out = {window->handle, WM_PAINT, 0, 0};
        return 1;
    }
    if (backend && backend->closes_when_input_ends && !queue.ended_input &&
        script_is_finished()) {
        WindowRecord* window = newest_window();
        if (window && post_close_request(window->handle)) {
            queue.ended_input = true;
            return take_posted(out);
        }
    }
    return 0;
}

intptr_t os_send_message(OsWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    WindowRecord* record = find_window(window);
    if (!record) return 0;
    OsWindowProc window_proc = record->window_proc;  // the record may go while it runs
    return window_proc(window, message, wparam, lparam);
}

// No character messages: nothing here reads them.
void os_translate_message(const OsMessage*) {}

intptr_t os_dispatch_message(const OsMessage* message) {
    if (!message || !message->window) return 0;
    return os_send_message(message->window, message->message, message->wparam, message->lparam);
}
