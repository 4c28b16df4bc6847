// Files dropped on the window: each drop keeps its path here and posts
// WM_DROPFILES naming it, so the message itself stays four plain words.
#include <deque>
#include <string>

#include "platform/os/message_queue.h"
#include "platform/os/os.h"

namespace {

struct DroppedFile {
    uintptr_t drop;
    std::string path;
};
// Written by os_post_dropped_file only; a few drops in a run, the oldest
// forgotten beyond DROPPED_FILES_KEPT.
std::deque<DroppedFile> dropped;
uintptr_t next_drop = 1;

}  // namespace

int os_post_dropped_file(OsWindow* window, const char* path) {
    if (!path) return 0;
    const uintptr_t drop = next_drop;
    if (!queue_post(window, WM_DROPFILES, drop, 0, nullptr)) return 0;
    ++next_drop;
    dropped.push_back({drop, path});
    if (dropped.size() > (size_t)DROPPED_FILES_KEPT) dropped.pop_front();
    return 1;
}

const char* os_dropped_file(uintptr_t drop) {
    for (const DroppedFile& file : dropped)
        if (file.drop == drop) return file.path.c_str();
    return nullptr;
}
