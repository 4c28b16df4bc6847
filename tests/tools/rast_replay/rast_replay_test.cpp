// A recording that ends without its shutdown record (a cut or damaged one)
// leaves a clear queued for the workers when the replay ends: the process
// must exit without that work drawing into freed buffers. Under the address
// sanitizer a use after free ends the run with a report, so these runs fail
// there when it happens. The same runs show how the library reads its
// thread and span-path settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/run_program.h"
#include "platform/rast/rast.h"
#include "platform/rast/recording.h"

namespace {

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class RastReplayProgram : public ::testing::Test {
protected:
    // Init, open, clear: no swap, no shutdown.
    static void SetUpTestSuite() {
        const char* dir = std::getenv("TMPDIR");
        cut_ = std::string(dir && *dir ? dir : "/tmp") + "/ripla_replay_cut_" + std::to_string(::getpid());
        damaged_ = cut_ + "_damaged";
        setenv("RIPLA_RAST_RECORD", cut_.c_str(), 1);
        rastInit();
        unsetenv("RIPLA_RAST_RECORD");
        ASSERT_TRUE(rast::rec::active());
        ASSERT_TRUE(rastOpenDisplay(nullptr, RAST_RES_640x480, 0, 1, 0, 2, 1));
        rastBufferClear(0x00336699u, 0, 0xffff);
        rast::rec::stop();
        rastShutdown();
        std::ifstream in(cut_, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), size_t(rast::rec::HEADER_BYTES));
        std::ofstream(damaged_, std::ios::binary) << bytes << std::string("\x07\x00", 2);
    }
    static void TearDownTestSuite() {
        std::remove(cut_.c_str());
        std::remove(damaged_.c_str());
    }
    static ProgramRun replay(const std::string& path, const std::vector<std::string>& env) {
        return run_program(RAST_REPLAY, {path}, env, "");
    }
    static std::string cut_, damaged_;
};
std::string RastReplayProgram::cut_, RastReplayProgram::damaged_;

TEST_F(RastReplayProgram, EndsCleanlyWithAClearStillQueued) {
    for (const char* threads : {"RIPLA_RAST_THREADS=2", "RIPLA_RAST_THREADS=1"}) {
        const ProgramRun cut = replay(cut_, {threads});
        EXPECT_EQ(cut.exit_status, 0) << threads << "\n" << cut.error;
        EXPECT_EQ(cut.error, "") << threads;
        // The documented exit for a damaged recording.
        const ProgramRun damaged = replay(damaged_, {threads});
        EXPECT_EQ(damaged.exit_status, 1) << threads << "\n" << damaged.error;
        EXPECT_NE(damaged.error.find("truncated record header"), std::string::npos) << damaged.error;
        EXPECT_EQ(count_of(damaged.error, "\n"), 1u) << damaged.error;
    }
}

// A value the library cannot use is said once and the default kept.
TEST_F(RastReplayProgram, UnusableSettingsAreSaidOnce) {
    struct Case {
        const char* setting;
        const char* said;  // nullptr: nothing is said
    };
    const Case cases[] = {
        {"RIPLA_RAST_THREADS=2", nullptr},
        {"RIPLA_RAST_THREADS=16", nullptr},
        {"RIPLA_RAST_THREADS=0", "RIPLA_RAST_THREADS: '0' is not a whole number from 1 to 16"},
        {"RIPLA_RAST_THREADS=17", "RIPLA_RAST_THREADS: '17' is not"},
        {"RIPLA_RAST_THREADS=two", "RIPLA_RAST_THREADS: 'two' is not"},
        {"RIPLA_RAST_THREADS=2x", "RIPLA_RAST_THREADS: '2x' is not"},
        {"RIPLA_RAST_THREADS=99999999999999999999", "RIPLA_RAST_THREADS: '99999999999999999999' is not"},
        {"RIPLA_RAST_THREADS=", "RIPLA_RAST_THREADS: '' is not"},
        {"RIPLA_RAST_SIMD=portable", nullptr},
        {"RIPLA_RAST_SIMD=0", nullptr},
        {"RIPLA_RAST_SIMD=avx", "RIPLA_RAST_SIMD: 'avx' is neither 'portable' nor '0'; ignored"},
        {"RIPLA_RAST_SIMD=", "RIPLA_RAST_SIMD: '' is neither"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = replay(cut_, {c.setting});
        EXPECT_EQ(run.exit_status, 0) << c.setting << "\n" << run.error;
        if (!c.said) {
            EXPECT_EQ(run.error, "") << c.setting;
            continue;
        }
        EXPECT_EQ(count_of(run.error, c.said), 1u) << c.setting << "\n" << run.error;
        EXPECT_EQ(count_of(run.error, "\n"), 1u) << c.setting << "\n" << run.error;
    }
}

}  // namespace
