// Whole-program runs, headless: start-up branches, failure boxes and exit codes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/run_program.h"

namespace {

// Runs fifty frames before Escape, the key these cases expect to end the program with exit status
// 0.
const char ESCAPE_SCRIPT[] = "frames 50\nkey Escape\n";

// One whole-program run and what it should give: arguments, extra environment entries, script
// text, exit status and standard error.
struct RunCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string script;
    int exit_status;
    std::string error;  // exact standard error, or a prefix when it ends in "*"
};

// Runs RIPLA_PROGRAM with the default deadline; SCOPED_TRACE tags every failure with the case
// name.
void expect_run(const RunCase& c) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = run_program(RIPLA_PROGRAM, c.args, c.env, c.script);
    EXPECT_EQ(run.exit_status, c.exit_status);
    // A trailing '*' asks only for a prefix match: for "Ripla [error]: *" the first 15 characters
    // must match. For a plain "*" the prefix is empty, so the check reduces to requiring some
    // standard error.
    if (!c.error.empty() && c.error.back() == '*') {
        EXPECT_FALSE(run.error.empty());
        EXPECT_EQ(run.error.substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1));
    } else
        EXPECT_EQ(run.error, c.error);
}

TEST(StartUp, RunsAndEnds) {
    const std::vector<RunCase> cases = {
        {"escape ends with 0", {}, {}, ESCAPE_SCRIPT, 0, ""},
        {"no script: the close request ends it", {}, {}, "", 0, ""},
        {"system close request", {}, {}, "frames 3\nclose\n", 0, ""},
        {"flying under a script", {}, {}, "keydown Up\nframes 30\nkeyup Up\nframes 5\nkey Escape\n",
         0, ""},
        {"given resolution", {"-res", "640x480"}, {}, ESCAPE_SCRIPT, 0, ""},
        {"unknown resolution informs and goes on",
         {"-res", "800X600"},
         {},
         ESCAPE_SCRIPT,
         0,
         "Ripla [information]: 800X600 is not a cool resolution.  I'll pick the highest "
         "resolution!\n"},
        {"cancel at a missing value ends with 0",
         {"-screencapture"},
         {},
         "answer cancel\n",
         0,
         "Ripla [question]: number of screen captures not specified (won't capture any screens)\n"},
        {"one unit, double buffering only", {}, {"RIPLA_BOARD=units=1,refuse=8:3"}, ESCAPE_SCRIPT, 0,
         ""},
    };
    // Each check is an EXPECT, so one failing case does not stop the cases after it.
    for (const RunCase& c : cases) expect_run(c);
}

// Exit status 255 comes with an error line on standard error; 2 marks a rejected board setting or
// script line, whose message is only checked for being present.
TEST(StartUp, FailuresShowTheirBoxAndExitCode) {
    const std::vector<RunCase> cases = {
        {"no window", {}, {"RIPLA_WINDOW=refuse"}, ESCAPE_SCRIPT, 255,
         "Ripla [error]: couldn't create a window\n"},
        {"hardware query fails",
         {},
         {"RIPLA_BOARD=fail=query"},
         ESCAPE_SCRIPT,
         255,
         "Ripla [error]: couldn't initialize the rasterizer\n"},
        {"no texture unit",
         {},
         {"RIPLA_BOARD=units=0"},
         ESCAPE_SCRIPT,
         255,
         "Ripla [error]: couldn't initialize the rasterizer\n"},
        {"given resolution refused",
         {"-res", "1280x1024"},
         {"RIPLA_BOARD=refuse=13"},
         ESCAPE_SCRIPT,
         255,
         "Ripla [error]: couldn't open display (1280x1024)\n"},
        {"no fall-back entry opens",
         {},
         {"RIPLA_BOARD=refuse=12+8+7"},
         ESCAPE_SCRIPT,
         255,
         "Ripla [error]: couldn't open display (640x480)\n"},
#if RIPLA_GEN == 3
        {"state size not answered",
         {},
         {"RIPLA_BOARD=fail=state"},
         ESCAPE_SCRIPT,
         255,
         "Ripla [error]: couldn't initialize the rasterizer\n"},
#endif
        {"unknown board setting", {}, {"RIPLA_BOARD=colour=red"}, ESCAPE_SCRIPT, 2, "*"},
        {"malformed script line", {}, {}, "frames 5\njump Up\n", 2, "*"},
    };
    for (const RunCase& c : cases) expect_run(c);
}

#if RIPLA_GEN == 2
// Built only when RIPLA_GEN is 2, just as the state-size case above is built only for 3.
TEST(StartUp, UnknownBoardTypeFails) {
    expect_run({"board type 7",
                {},
                {"RIPLA_BOARD=type=7"},
                ESCAPE_SCRIPT,
                255,
                "Ripla [error]: couldn't initialize the rasterizer\n"});
}
#endif

}  // namespace

namespace {

// A real window under a virtual X server, when one can be started here.
TEST(StartUp, OpensARealWindowUnderXvfb) {
    const char* xvfb_run = "/usr/bin/xvfb-run";
    // Skips rather than fails where xvfb-run is not at this path.
    if (access(xvfb_run, X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    // xvfb-run -a picks a free display number and starts Xvfb with a 1024x768 24-bit screen before
    // running the program; the process-group kill at the deadline reaches Xvfb too.
    const ProgramRun run =
        run_program(xvfb_run, {"-a", "-s", "-screen 0 1024x768x24", RIPLA_PROGRAM},
                    // The system's display libraries leak a little at exit; ours
                    // are checked headless.
                    {"RIPLA_PLATFORM=sdl", "ASAN_OPTIONS=detect_leaks=0"}, ESCAPE_SCRIPT);
    // Standard error is printed only when the exit status differs.
    EXPECT_EQ(run.exit_status, 0) << run.error;
}

}  // namespace
