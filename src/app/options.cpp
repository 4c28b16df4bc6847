/*
 * Parses the command line into the view settings. An argument starting with '-' is matched without
 * regard to case against three names, and each of those takes the next argument as its value;
 * other non-empty arguments become the surface file, with the last one winning. Values are checked
 * against fixed tables. A bad value is reported in a box built by format_option_message, and a
 * missing one asks a question that can cancel the whole start.
 */
#include "app/options.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_main.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

// The resolutions "-res" takes, spelt WIDTHxHEIGHT.
static const int32_t RESOLUTION_OPTIONS[] = {RAST_RES_1600x1200, RAST_RES_1280x1024,
                                             RAST_RES_1024x768,  RAST_RES_800x600,
                                             RAST_RES_640x480,   RAST_RES_512x384};

// Pairs a rate as typed after "-ref" with the library's code for it.
struct RefreshOption {
    const char* value;
    int32_t code;
};

// The library's refresh codes do not ascend with the rate.
static const RefreshOption REFRESH_OPTIONS[] = {
    {"60", 0}, {"70", 1}, {"72", 2}, {"75", 3}, {"80", 4},
    {"90", 5}, {"100", 6}, {"85", 7}, {"120", 8},
};

void format_option_message(char out[MESSAGE_BUFFER_SIZE], const char* format, const char* value) {
    // The format has exactly one "%s"; its other characters always fit.
    const int fixed = (int)std::strlen(format) - 2;
    // This is how many characters are left for the value after the fixed text and the terminator:
    // a 62-character format leaves 256 - 1 - 60 = 195.
    const int room = MESSAGE_BUFFER_SIZE - 1 - fixed;
    const char* mark = std::strstr(format, "%s");
    // Precision cuts only the value, never the format's own text. A negative room is clamped to
    // zero, so then no value is printed.
    std::snprintf(out, MESSAGE_BUFFER_SIZE, "%.*s%.*s%s", (int)(mark - format), format,
                  room < 0 ? 0 : room, value, mark + 2);
}

static void inform(const char* format, const char* value) {
    char text[MESSAGE_BUFFER_SIZE];
    format_option_message(text, format, value);
    os_message_box(os_get_focus(), text, PROGRAM_NAME, MB_OK | MB_ICONINFORMATION);
}

// A missing value asks whether to go on; 0 when the user cancels.
static int ask_missing(const char* text) {
    return os_message_box(os_get_focus(), text, PROGRAM_NAME, MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL;
}

OptionsResult read_options(ViewSettings* settings, int32_t* resolution_specified,
                           const char** surface_file, int argc, char** argv) {
    *surface_file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        if (name[0] != '-') {
            // Empty arguments are skipped and do not clear a file name given earlier.
            if (name[0] != '\0') *surface_file = name;
            continue;
        }
        // The next element is taken as the value whatever it holds, even another option. An
        // unrecognised option name takes nothing, so the word after it is read as a surface file.
        const int has_value = i + 1 < argc;
        if (strcasecmp(name, "-res") == 0) {
            if (!has_value) {
                if (!ask_missing("resolution not specified")) return OPTIONS_CANCELLED;
                continue;
            }
            const char* value = argv[++i];
            *resolution_specified = 0;
            // The flag was cleared just before this loop, so it reflects only the last "-res"
            // given, while settings from an earlier match stay.
            for (const int32_t code : RESOLUTION_OPTIONS) {
                int32_t width = 0, height = 0;
                rast_resolution_size(code, &width, &height);
                char spelling[24];
                // Each table code is spelt from the library's own size: 1024 and 768 give
                // "1024x768". The match is exact, so "1024X768" fails.
                std::snprintf(spelling, sizeof spelling, "%dx%d", width, height);
                if (std::strcmp(value, spelling) != 0) continue;
                settings->resolution_code = code;
                settings->resolution_width = width;
                settings->resolution_height = height;
                *resolution_specified = 1;
                break;
            }
            if (!*resolution_specified)
                inform("%s is not a cool resolution.  I'll pick the highest resolution!", value);
        } else if (strcasecmp(name, "-ref") == 0) {
            if (!has_value) {
                if (!ask_missing("refresh rate not specified")) return OPTIONS_CANCELLED;
                continue;
            }
            const char* value = argv[++i];
            int recognised = 0;
            for (const RefreshOption& option : REFRESH_OPTIONS) {
                if (std::strcmp(value, option.value) != 0) continue;
                settings->refresh_code = option.code;
                recognised = 1;
                break;
            }
            // An unrecognised rate leaves refresh_code as it was.
            if (!recognised) inform("%s is not a cool refresh rate.  I'll make it 60Hz!", value);
        } else if (strcasecmp(name, "-screencapture") == 0) {
            if (!has_value) {
                if (!ask_missing(
                        "number of screen captures not specified (won't capture any screens)"))
                    return OPTIONS_CANCELLED;
                continue;
            }
            // Read like atoi; a negative count means no capturing, like a zero one.
            const long count = std::strtol(argv[++i], nullptr, 10);
            // Text without digits yields 0. The clamp above INT32_MAX matters only where long is
            // wider than 32 bits.
            settings->capture_count = count < 0 ? 0 : count > INT32_MAX ? INT32_MAX : (int32_t)count;
        }
    }
    return OPTIONS_GO_ON;
}
