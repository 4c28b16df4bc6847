// Start-up without the environment map: the display has opened by the time
// the textures are read, and is closed again before the error box.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/run_program.h"
#include "tests/platform/rast/recorded_calls.h"

namespace {

// Keeps only each recorded rasterizer call's op code, in recorded order, so that the test can
// compare positions.
std::vector<uint32_t> recorded_ops(const std::string& path) {
    std::vector<uint32_t> ops;
    for (const RecordedCall& call : read_recorded_calls(path)) ops.push_back(call.op);
    return ops;
}

// Runs the program in a directory whose data holds symlinks to tex.tga and ripla.txt but no
// env.tga, with RIPLA_RAST_RECORD naming run.rec as the file where its rasterizer calls are read
// from afterwards.
TEST(SurfaceStartUp, AMissingEnvironmentMapEndsStartUpAfterTheDisplayOpened) {
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    const std::string home = cwd;
    const std::string root = "/tmp/ripla-no-env-" + std::to_string(getpid());
    mkdir(root.c_str(), 0755);
    mkdir((root + "/data").c_str(), 0755);
    for (const char* name : {"tex.tga", "ripla.txt"})
        ASSERT_EQ(symlink((home + "/data/" + name).c_str(), (root + "/data/" + name).c_str()), 0);
    const std::string record = root + "/run.rec";

    ASSERT_EQ(chdir(root.c_str()), 0);
    const ProgramRun run = run_program(RIPLA_PROGRAM, {}, {"RIPLA_RAST_RECORD=" + record}, "");
    // The working directory is restored before any later ASSERT can return early and leave the
    // test process inside the scratch directory.
    ASSERT_EQ(chdir(home.c_str()), 0);

    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(run.error, "Ripla [error]: couldn't initialize surface\n");
    const std::vector<uint32_t> ops = recorded_ops(record);
    // find gives an op's first index, or ops.size() when the op never occurs, so a missing close
    // or shutdown counts as coming last.
    auto find = [&](uint32_t op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
    using namespace rast::rec;
    ASSERT_LT(size_t(find(OP_OPEN_DISPLAY)), ops.size());
    EXPECT_LT(find(OP_OPEN_DISPLAY), find(OP_CLOSE_DISPLAY));
    EXPECT_LT(find(OP_CLOSE_DISPLAY), find(OP_SHUTDOWN));
    // No texture download means no texture was placed before start-up failed.
    EXPECT_EQ(size_t(find(OP_TEX_DOWNLOAD)), ops.size()) << "nothing was placed";

    for (const char* name : {"data/tex.tga", "data/ripla.txt", "run.rec"}) std::remove((root + "/" + name).c_str());
    rmdir((root + "/data").c_str());
    rmdir(root.c_str());
}

}  // namespace
