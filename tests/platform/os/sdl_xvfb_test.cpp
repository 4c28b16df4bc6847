#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

// The sdl backend against a real (virtual) X server, in its own process so
// that this test's environment does not matter.
TEST(SdlBackend, OpensADisplaySizedWindowAndPresentsUnderXvfb) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    // The system's display libraries leak a little at exit; ours are checked headless.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") +
                                "xvfb-run -a -s '-screen 0 800x600x24' " +
                                SDL_WINDOW_PROBE + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
