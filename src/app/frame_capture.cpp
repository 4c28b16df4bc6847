#include "app/frame_capture.h"

#include <cstdio>

#include "capture/screen_capture.h"
#include "settings/view_settings.h"

int capture_frame() {
    ViewSettings& vs = view_settings;
    // Start-up turns a negative count into 0, so a run only counts down.
    if (vs.capture_countdown <= 0) return 0;
    vs.capture_countdown -= 1;
    char name[32];
    std::snprintf(name, sizeof name, CAPTURE_FILE_PATTERN, vs.capture_index);
    // A failed capture uses up its frame but not its number: the next frame
    // tries the same name again.
    if (!write_screen_capture(name)) return 0;
    vs.capture_index += 1;
    return 1;
}
