/*
 * Tests how os_start reads its settings from the environment. A bad RIPLA_PLATFORM,
 * RIPLA_FRAME_MS, RIPLA_FULLSCREEN or script makes it return 0, write exactly one line to stderr
 * and leave the backend name empty. Script errors name the file and the line. Empty values count
 * as unset. With neither DISPLAY nor WAYLAND_DISPLAY set, the default backend is headless and a
 * one-line notice says so.
 */
#include "headless_fixture.h"

namespace {

using headless_test::HeadlessOs;

// message only has to appear somewhere in stderr, so some rows leave out the trailing newline; the
// newline count is checked separately.
struct BadStart {
    const char* variable;
    const char* value;  // for RIPLA_SCRIPT: the script's text
    const char* message;
};

TEST_F(HeadlessOs, BadSettingsStopTheStart) {
    const BadStart cases[] = {
        {"RIPLA_PLATFORM", "windows", "RIPLA_PLATFORM: unknown backend 'windows' (sdl or headless)\n"},
        {"RIPLA_FRAME_MS", "-1", "RIPLA_FRAME_MS: '-1' is not a whole number"},
        {"RIPLA_FRAME_MS", "20ms", "RIPLA_FRAME_MS: '20ms' is not a whole number"},
        {"RIPLA_FRAME_MS", "4294967296", "RIPLA_FRAME_MS: '4294967296' is not a whole number"},
        {"RIPLA_FULLSCREEN", "yes", "RIPLA_FULLSCREEN: 'yes' is neither 0 nor 1\n"},
        {"RIPLA_SCRIPT", "frames 1\nkey Q\npress middle 1 1\n", ":3: 'middle' is not a mouse button"},
    };
    for (const BadStart& c : cases) {
        // Each row starts from a cleared environment, so a setting from the row before cannot
        // decide this one.
        clear_environment();
        int started;
        ::testing::internal::CaptureStderr();
        // Script rows go through the fixture's start(), which takes script text; the other rows
        // set the variable and call os_start directly.
        if (std::string(c.variable) == "RIPLA_SCRIPT") {
            started = start(c.value);
        } else {
            setenv(c.variable, c.value, 1);
            started = os_start();
        }
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(started, 0) << c.variable << "=" << c.value;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Exactly one newline means the whole report is a single line.
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_STREQ(os_backend_name(), "");
    }
}

TEST_F(HeadlessOs, ScriptErrorsNameTheFileAndLine) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(start("key A\nfly away\n"), 0);
    // The prefix is the path the fixture keeps as script_path; ":2:" points at "fly away", the
    // second line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              script_path + ":2: unknown command 'fly'\n");

    // A script path that cannot be read is reported with the path and the system's error text.
    setenv("RIPLA_SCRIPT", "/nonexistent/script.txt", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os_start(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "/nonexistent/script.txt: can't read the input script (No such file or directory)\n");
}

TEST_F(HeadlessOs, EmptySettingsCountAsUnset) {
    setenv("RIPLA_FRAME_MS", "", 1);
    setenv("RIPLA_SCRIPT", "", 1);
    setenv("RIPLA_FULLSCREEN", "", 1);
    setenv("RIPLA_PLATFORM", "headless", 1);
    ASSERT_EQ(os_start(), 1);
    EXPECT_STREQ(os_backend_name(), "headless");
}

// Without any display server the default falls back to headless and says so.
TEST_F(HeadlessOs, DefaultWithoutDisplayIsHeadless) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // The values are copied before unsetenv, because the pointers getenv returned may not stay
    // valid once the environment changes.
    const std::string saved_display = display ? display : "";
    const std::string saved_wayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ::testing::internal::CaptureStderr();
    const int started = os_start();
    const std::string error = ::testing::internal::GetCapturedStderr();
    // Each variable is put back only if it was set before.
    if (display) setenv("DISPLAY", saved_display.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
    EXPECT_EQ(started, 1);
    EXPECT_STREQ(os_backend_name(), "headless");
    EXPECT_NE(error.find("using the headless backend"), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

}  // namespace
