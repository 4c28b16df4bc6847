/*
 * Opens, reloads and saves whichever surface file is shown, switching from the shipped file to a
 * user's file once one opens. open_user_file reads through open_surface_file, then drops edits,
 * takes the spline and wave settings from the file's format, frames the view and titles the
 * window. A failure goes to show_refusal and leaves everything unchanged. Reload and save check
 * user_surface_file_shown to choose between the user's path in surface_source and
 * SURFACE_FILE_PATH.
 */
#include "app/user_surface_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/app_main.h"
#include "app/control_point_drag.h"
#include "app/start_view.h"
#include "app/surface_init.h"
#include "device/display.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"
#include "surface/surface.h"
#include "surface/surface_source.h"

int32_t user_surface_file_shown = 0;

namespace {

// Box texts: the path, a line number, the reader's reason and a note.
constexpr size_t BOX_TEXT_SIZE = SURFACE_PATH_SIZE + SURFACE_MESSAGE_SIZE + 128;

void show_refusal(const char* path, const SurfaceLoadError& error, const char* note) {
    char reason[SURFACE_MESSAGE_SIZE];
    std::snprintf(reason, sizeof reason, "%s", error.message);
    // The system's reasons read as the rest of the sentence.
    if (error.error_number != 0) reason[0] = (char)std::tolower((unsigned char)reason[0]);
    char text[BOX_TEXT_SIZE];
    if (error.line > 0)
        std::snprintf(text, sizeof text, "couldn't read %s, line %d: %s%s", path, (int)error.line,
                      reason, note);
    else
        std::snprintf(text, sizeof text, "couldn't read %s: %s%s", path, reason, note);
    os_message_box(os_get_focus(), text, PROGRAM_NAME, MB_OK | MB_ICONERROR);
}

void show_title(const char* path) {
    // Only the part after the last '/' goes into the title, so "data/x.txt" shows as "x.txt".
    const char* slash = std::strrchr(path, '/');
    char title[SURFACE_PATH_SIZE + 16];
    std::snprintf(title, sizeof title, "%s - %s", PROGRAM_NAME, slash ? slash + 1 : path);
    os_set_window_title(display.window, title);
}

int32_t open_user_file(const char* path, const char* note) {
    SurfaceLoadError error = {};
    // A null path skips the reader, so error stays zeroed and the box names "(no file)".
    if (!path || !open_surface_file(&error, path)) {
        show_refusal(path ? path : "(no file)", error, note);
        return 0;
    }
    // The old set's points are gone: no selection, drag or undo record may
    // outlive it.
    forget_control_point_edits();
    user_surface_file_shown = 1;
    ViewSettings& vs = view_settings;
    // Bezier meshes from the file turn off B-spline reading, and only Ripla's own format starts
    // with the waves running.
    vs.bspline = surface_source.bezier ? 0 : 1;
    vs.waves_paused = surface_source.format == SURFACE_FORMAT_RIPLA ? 0 : 1;
    frame_surfaces();
    show_title(surface_source.path);
    if (surface_source.notice[0] != '\0') {
        char text[BOX_TEXT_SIZE];
        std::snprintf(text, sizeof text, "%s: %s", surface_source.path, surface_source.notice);
        os_message_box(os_get_focus(), text, PROGRAM_NAME, MB_OK | MB_ICONINFORMATION);
    }
    return 1;
}

}  // namespace

int32_t open_user_surface_file(const char* path) { return open_user_file(path, ""); }

int32_t open_start_up_surface_file(const char* path) {
    return open_user_file(path, "\nshowing the shipped scene instead");
}

void reload_surface_file() {
    forget_control_point_edits();
    if (!user_surface_file_shown) {
        load_surface_file(SURFACE_FILE_PATH);  // a failed read reports nothing
        return;
    }
    // The reader replaces surface_source, path included, only when it succeeds.
    char path[SURFACE_PATH_SIZE];
    // The copy gives the reader a path that does not lie inside the record it replaces.
    std::snprintf(path, sizeof path, "%s", surface_source.path);
    SurfaceLoadError error = {};
    if (!open_surface_file(&error, path)) show_refusal(path, error, "\nkept what was shown");
}

int32_t save_shown_surface_file(int* error_number) {
    if (user_surface_file_shown) return save_opened_surface_file(error_number);
    return save_surface_file(SURFACE_FILE_PATH, error_number);
}

const char* shown_user_surface_file() {
    return user_surface_file_shown ? surface_source.path : nullptr;
}
