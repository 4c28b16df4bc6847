#include "platform/os/script_replay.h"

#include <deque>

#include "platform/os/message_queue.h"
#include "platform/os/window_registry.h"

namespace {

// Written by os_start/os_stop and by the replay below; nothing else.
struct ScriptReplay {
    bool active = false;
    std::vector<ScriptEvent> events;
    size_t next = 0;             // first unreplayed event
    int64_t frames_owed = 0;     // presents still to come before the next event
    // Answers replayed but not yet taken, oldest first: each belongs to the
    // next box, which usually comes from a message posted just before it.
    std::deque<int> answers;
    uintptr_t mouse_keys = 0;    // MK_ flags of the scripted buttons, Shift and Ctrl
};
ScriptReplay replay;

void post_event(OsWindow* window, const ScriptEvent& event) {
    const OsPoint at = {event.x, event.y};
    const intptr_t position = os_make_lparam(event.x, event.y);
    const bool left = event.button == MouseButton::LEFT;
    switch (event.kind) {
    case ScriptEventKind::KEY_DOWN:
        if (event.key == VK_SHIFT) replay.mouse_keys |= MK_SHIFT;
        if (event.key == VK_CONTROL) replay.mouse_keys |= MK_CONTROL;
        queue_post(window, WM_KEYDOWN, event.key, 1, nullptr);
        break;
    case ScriptEventKind::KEY_UP:
        if (event.key == VK_SHIFT) replay.mouse_keys &= ~(uintptr_t)MK_SHIFT;
        if (event.key == VK_CONTROL) replay.mouse_keys &= ~(uintptr_t)MK_CONTROL;
        // Repeat count 1, key was down, key is being released.
        queue_post(window, WM_KEYUP, event.key, (intptr_t)0xC0000001u, nullptr);
        break;
    case ScriptEventKind::MOVE:
        queue_post(window, WM_MOUSEMOVE, replay.mouse_keys, position, &at);
        break;
    case ScriptEventKind::PRESS:
        replay.mouse_keys |= left ? MK_LBUTTON : MK_RBUTTON;
        queue_post(window, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, replay.mouse_keys, position,
                   &at);
        break;
    case ScriptEventKind::RELEASE:
        replay.mouse_keys &= ~(left ? MK_LBUTTON : MK_RBUTTON);
        queue_post(window, left ? WM_LBUTTONUP : WM_RBUTTONUP, replay.mouse_keys, position, &at);
        break;
    case ScriptEventKind::CLOSE:
        post_close_request(window);
        break;
    case ScriptEventKind::DROP:
        os_post_dropped_file(window, event.path.c_str());
        break;
    case ScriptEventKind::FRAMES:
    case ScriptEventKind::ANSWER:
        break;
    }
}

}  // namespace

void script_replay_start(std::vector<ScriptEvent> events, bool active) {
    replay = ScriptReplay{};
    replay.active = active;
    replay.events = std::move(events);
}

void script_replay_stop() { replay = ScriptReplay{}; }

bool script_is_active() { return replay.active; }

void script_replay_on_idle() {
    if (replay.frames_owed > 0) return;
    WindowRecord* window = newest_window();
    if (!window) return;
    while (replay.next < replay.events.size()) {
        const ScriptEvent& event = replay.events[replay.next];
        ++replay.next;
        if (event.kind == ScriptEventKind::FRAMES) {
            replay.frames_owed = event.frames;
            if (replay.frames_owed > 0) return;
            continue;
        }
        if (event.kind == ScriptEventKind::ANSWER) {
            replay.answers.push_back(event.answer);
            continue;
        }
        post_event(window->handle, event);
    }
}

bool script_is_finished() {
    return replay.next >= replay.events.size() && replay.frames_owed == 0;
}

void script_replay_on_present() {
    if (replay.frames_owed > 0) --replay.frames_owed;
}

int script_take_answer(int* answer) {
    if (!replay.answers.empty()) {
        *answer = replay.answers.front();
        replay.answers.pop_front();
        return 1;
    }
    // A box before the replay reached the answer (at start-up, before any
    // window) takes it from the script directly.
    if (replay.next >= replay.events.size()) return 0;
    const ScriptEvent& event = replay.events[replay.next];
    if (event.kind != ScriptEventKind::ANSWER) return 0;
    *answer = event.answer;
    ++replay.next;
    return 1;
}
