// Whole-program runs under LeakSanitizer (the address-sanitizer build): every
// feature toggled, the surfaces saved and read again, the resolution switched
// both ways, captures written, the lighting spun and a point picked, then
// Escape. A block still unreleased at the end makes the exit status 1 and
// is reported on standard error.
#include <gtest/gtest.h>

#include <string>

#include "app/run_program.h"
#include "app/scratch_run.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool LEAK_CHECKED = true;
#else
constexpr bool LEAK_CHECKED = false;
#endif

// Explicit, so that a detect_leaks=0 in the caller's environment cannot
// switch the check off unnoticed.
const char* LEAK_OPTIONS = "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1";

const char* EVERY_COMMAND =
    "frames 3\n"
    "key B\nkey F\nkey C\nkey D\nkey E\nkey G\nkey H\nkey I\nkey N\nkey P\nkey T\n"
    "key V\nkey W\nkey X\nkey Y\nkey Z\nkey Plus\nkey Minus\nkey Home\nkey End\nframes 3\n"
    "key F1\nframes 2\nkey F1\n"
    "keydown Up\nframes 2\nkeyup Up\nmove 400 300\nframes 2\n"
    "press left 330 250\nrelease left 300 250\nframes 2\n"
    "key D\nframes 1\npress left 320 240\nrelease left 320 240\nframes 2\n"
    "key M\nframes 2\nkey Enter\nframes 3\nkey M\nframes 2\n"
    "key S\nframes 2\nkey L\nframes 2\n"
    "key B\nkey F\nkey C\nkey D\nkey E\nkey G\nkey G\nkey H\nkey I\nkey N\nkey P\nkey T\n"
    "key V\nkey W\nkey X\nkey Y\nframes 3\n"
    "key Escape\n";

using LeakCheck = ScratchRun;

TEST_F(LeakCheck, EveryCommandReleasesEverything) {
    if (!LEAK_CHECKED) GTEST_SKIP() << "needs the address-sanitizer build";
    const ProgramRun probe = run_program(RIPLA_LEAK_PROBE, {}, {LEAK_OPTIONS}, "");
    ASSERT_NE(probe.exit_status, 0) << "the leak detector does not report a lost block";
    ASSERT_NE(probe.error.find("detected memory leaks"), std::string::npos) << probe.error;

    const ProgramRun run = run_program(RIPLA_PROGRAM, {"-res", "800x600", "-screencapture", "2"},
                                       {LEAK_OPTIONS}, EVERY_COMMAND, 300);
    EXPECT_EQ(run.exit_status, 0) << run.error;
    EXPECT_EQ(run.error.find("LeakSanitizer"), std::string::npos) << run.error;
}

}  // namespace
