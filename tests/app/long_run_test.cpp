// A long headless run: the waves moving, the camera flying, the lighting
// spinning, every feature toggled on and off over and over, the resolution
// switched, captures written, the surfaces saved and read again, for tens of
// thousands of frames. Memory must stay what the first cycles needed, and the
// library (RIPLA_RAST_CHECK_FINITE) must never be handed a NaN or infinity.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/run_program.h"
#include "app/scratch_run.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;  // too slow, and the sanitizer's own memory grows
#else
constexpr bool SANITIZED = false;
#endif

// About a thousand frames. The start-up size is 512 x 384, so the centre
// the pointer is kept at is (256, 192); the mouse look turns 1 degree right
// and back while at that size.
const char* CYCLE =
    "frames 80\n"
    "key W\nframes 40\nkey W\n"
    "key E\nframes 40\nkey Y\nframes 40\nkey E\nkey Y\n"
    "key G\nframes 30\nkey G\nframes 30\nkey G\n"
    "key H\nframes 30\nkey H\n"
    "key I\nframes 40\nkey I\n"
    "key C\nframes 30\nkey C\n"
    "key N\nframes 30\nkey N\n"
    "key T\nframes 40\nkey T\n"
    "key X\nframes 40\nkey X\n"
    "key Plus\nkey Plus\nframes 20\nkey Minus\nkey Minus\n"
    "key Z\nframes 20\nkeydown Shift\nkey Z\nkeyup Shift\n"
    "keydown Up\nframes 30\nkeyup Up\nkeydown Down\nframes 30\nkeyup Down\n"
    "keydown Left\nframes 20\nkeyup Left\nkeydown Right\nframes 20\nkeyup Right\n"
    "move 266 192\nframes 2\nmove 246 192\nframes 2\n"
    "press left 200 192\nframes 2\nrelease left 240 192\nframes 60\n"
    "press left 240 192\nrelease left 240 192\nframes 2\n"
    "keydown Shift\npress left 300 150\nframes 1\nrelease left 320 200\nkeyup Shift\nframes 30\n"
    "press left 240 192\nrelease left 240 192\nframes 2\n"
    "key D\nframes 10\npress left 256 192\nrelease left 256 192\nframes 30\nkey D\n"
    "key M\nframes 60\nkey M\nframes 20\n"
    "key Enter\nframes 2\n"
    "key S\nframes 5\nkey L\nframes 5\n"
    "key F1\nframes 30\nkey F1\n";

ProgramRun run_cycles(int cycles) {
    std::string script;
    for (int i = 0; i < cycles; ++i) script += CYCLE;
    script += "key Escape\n";
    return run_program(RIPLA_PROGRAM, {"-res", "512x384", "-screencapture", "1"},
                       // One malloc arena and a fixed threshold above which
                       // blocks get their own pages: otherwise how glibc spreads
                       // the threads' blocks over arenas, and the frame buffers
                       // that M frees and takes again through the heap, move
                       // the peak by megabytes from run to run while the memory
                       // in use stays the same.
                       {"RIPLA_RAST_CHECK_FINITE=1", "MALLOC_ARENA_MAX=1",
                        "MALLOC_MMAP_THRESHOLD_=131072"},
                       script, 900);
}

using LongRun = ScratchRun;

TEST_F(LongRun, MemoryStaysAsTheFirstCyclesLeftItAndNoValueIsNonFinite) {
    if (SANITIZED) GTEST_SKIP() << "runs in the optimised build";
    const ProgramRun first = run_cycles(3);
    ASSERT_EQ(first.exit_status, 0) << first.error;
    const ProgramRun long_run = run_cycles(24);
    ASSERT_EQ(long_run.exit_status, 0) << long_run.error;
    std::printf("peak memory: %ld KiB after 3 cycles, %ld KiB after 24\n", first.peak_rss_kb,
                long_run.peak_rss_kb);
    // Eight times the frames (about 23,000): a leak of 50 bytes a frame would show.
    EXPECT_LE(long_run.peak_rss_kb, first.peak_rss_kb + 1024)
        << "peak memory " << first.peak_rss_kb << " KiB after 3 cycles, " << long_run.peak_rss_kb
        << " KiB after 24";
}

}  // namespace
