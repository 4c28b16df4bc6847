// The helper that runs the whole program gives up on a run that hangs.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "app/run_program.h"

TEST(RunProgram, AHangIsKilledAtTheDeadlineAndFails) {
    EXPECT_NONFATAL_FAILURE(
        {
            const ProgramRun run = run_program("/bin/sh", {"-c", "sleep 30 & wait"}, {}, "", 1);
            EXPECT_EQ(run.exit_status, -1);
        },
        "did not end within 1 s");
}
