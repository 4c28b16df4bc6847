/*
 * Builds each frame's console text: the statistics line, the shown file's path, and the capture
 * and status messages, drawn in the statistics colour. When help is on, the console is then
 * cleared, refilled with the help screen and drawn a second time in the help colour. Each print
 * adds to the console after console_clear, so the order of the calls is the order of the rows.
 */
#include "app/frame_text.h"

#include <cstdint>
#include <cstring>

#include "app/frame_loop.h"
#include "app/status_message.h"
#include "app/user_surface_file.h"
#include "console/console.h"
#include "console/console_draw.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"

static const char* on_off(int32_t flag) { return flag ? "on" : "off"; }

// Every mode other than 0 and 1 reads as "fill green"; the G key cycles 0, 1, 2.
static const char* gap_fill_name(int32_t mode) {
    if (mode == 0) return "no fill";
    if (mode == 1) return "fill";
    return "fill green";
}

void print_statistics(int32_t triangles) {
    const ViewSettings& vs = view_settings;
    // Triangles per second from the last measured rate, in single precision;
    // kept inside the integer range however large the product.
    const float per_second = (float)triangles * frame_stats.fps;
    // Example: 2,000,000 triangles at 1500 fps give 3e9, past the int range, so pps is INT32_MAX.
    const int32_t pps = per_second >= 2147483648.0f    ? INT32_MAX
                        : per_second <= -2147483648.0f ? INT32_MIN
                                                       : (int32_t)per_second;
    // " on" is padded to the width of "off", so the line keeps its length when vsync is toggled.
    console_print("fps: %.2f, ppf: %6d, pps: %6d [%d x %d vsynch: %s]\n", (double)frame_stats.fps,
                  triangles, pps, (int32_t)vs.screen_width, (int32_t)vs.screen_height,
                  vs.vsync ? " on" : "off");
}

void print_shown_file() {
    const char* path = shown_user_surface_file();
    if (!path) return;
    // The end of a long path says the most; keep to one console row.
    const size_t length = std::strlen(path);
    const size_t room = 70;
    // Example: a 100-character path prints "..." followed by its last 70 characters.
    if (length <= room) console_print("%s\n", path);
    else console_print("...%s\n", path + (length - room));
}

void print_capture_message() {
    console_print("\nscreen captured...%d more to go...\n", view_settings.capture_countdown);
}

void print_help() {
    const ViewSettings& vs = view_settings;
    console_print("\n\n\n"
                  "mouse movement: rotate camera\n"
                  "arrow keys: move camera\n"
                  "escape: quit program\n"
                  "+/-: increase/decrease static patch subdivs [%d]\n"
                  "C: toggle normals' source [%s]\n"
                  "D: toggle control points\n"
                  "ctrl+left drag: move the picked point\n"
                  "E: toggle environment mapping\n"
                  "G: gap fill mode [%s]\n"
                  "H: toggle fog [%s]\n"
                  "I: toggle forward differencing [%s]\n"
                  "K: toggle two-sided drawing [%s]\n"
                  "M: toggle resolution\n"
                  "N: toggle drawing of normals\n"
                  "P: pause/unpause waves\n"
                  "R: back to the start view\n"
                  "T: toggle surface type [%s]\n"
                  "U: undo point move\n"
                  "V: toggle vsynch\n"
                  "W: toggle wireframe\n"
                  "X: toggle dynamic lod [%s]\n"
                  "Y: toggle specular lighting [%s]\n",
                  vs.subdivision_level, vs.use_control_normals ? "control normals" : "poly normals",
                  gap_fill_name(vs.gap_fill_mode), on_off(vs.fog), on_off(vs.forward_differencing),
                  on_off(vs.two_sided),
                  vs.bspline ? "b-spline" : "bezier", on_off(vs.dynamic_lod), on_off(vs.specular));
}

void draw_frame_text(int32_t triangles, int32_t captured) {
    console_clear();
    console_set_colour(STATISTICS_COLOUR);
    print_statistics(triangles);
    print_shown_file();
    if (captured) print_capture_message();
    // The message is printed only while due_status_message returns one for the current time.
    if (const char* message = due_status_message(os_time_ms())) console_print("\n%s\n", message);
    console_draw();
    // With help on, the help screen's draw comes after the statistics draw.
    if (!view_settings.show_help) return;
    console_clear();
    print_help();
    console_set_colour(HELP_COLOUR);
    console_draw();
}
