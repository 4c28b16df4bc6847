#include <cstdio>

#include "platform/os/backend.h"
#include "platform/os/script_replay.h"

namespace {

const char* icon_kind(uint32_t flags) {
    switch (flags & 0xF0u) {
    case MB_ICONERROR: return "error";
    case MB_ICONQUESTION: return "question";
    default: return "information";
    }
}

}  // namespace

// A scripted run never stops for a real box: the script answers and the box
// becomes one line on standard error, so the run stays visible and unattended.
int os_message_box(OsWindow* owner, const char* text, const char* caption, uint32_t flags) {
    if (!text) text = "";
    if (!caption) caption = "Error";  // the window system's caption when none is given
    const bool has_cancel = (flags & 0x0Fu) == MB_OKCANCEL;
    const OsBackend* backend = current_backend();
    if (backend && backend->show_message_box && !script_is_active()) {
        if (int answer = backend->show_message_box(owner, text, caption, flags)) return answer;
        // No box could be shown: answer as a headless run would.
    }
    int answer = IDOK;
    script_take_answer(&answer);
    std::fprintf(stderr, "%s [%s]: %s\n", caption, icon_kind(flags), text);
    std::fflush(stderr);
    // A box with only an OK button can only be answered OK.
    return has_cancel ? answer : IDOK;
}
