/*
 * Tests read_options against command lines that start with the program name, running on the
 * headless platform. Each case checks the resolution code and whether a resolution was specified,
 * the refresh code, the capture count, the text of any message box printed to standard error, and
 * which argument names the surface file. A separate test checks that format_option_message cuts an
 * overlong value so that the message still fits its buffer with its ending intact.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"

namespace {

// One command line and what read_options should make of it. A resolution_code of 0 means the code
// is not checked.
struct OptionCase {
    std::vector<std::string> args;
    int32_t resolution_specified;
    int32_t resolution_code;
    int32_t refresh_code;
    int32_t capture_count;
    const char* box;  // what the headless box printed, "" for none
    const char* file = nullptr;  // the surface file named, if any
};

// The strings are copied into storage, which must outlive argv because argv points into them. The
// settings are reset, and refresh_code is set to 255 so a case can tell that no valid -ref changed
// it. A null file comes back as "(none)".
OptionsResult read(const std::vector<std::string>& args, ViewSettings* settings,
                   int32_t* specified, std::string* file_named = nullptr) {
    std::vector<std::string> storage = {"ripla"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    *settings = ViewSettings{};
    settings->refresh_code = 255;
    *specified = 0;
    const char* file = nullptr;
    const OptionsResult result =
        read_options(settings, specified, &file, (int)argv.size(), argv.data());
    if (file_named) *file_named = file ? file : "(none)";
    return result;
}

class OptionsTest : public ::testing::Test {
protected:
    // RIPLA_SCRIPT is removed from the environment and the platform is started once for the whole
    // suite.
    static void SetUpTestSuite() {
        setenv("RIPLA_PLATFORM", "headless", 1);
        unsetenv("RIPLA_SCRIPT");
        ASSERT_TRUE(os_start());
    }
    static void TearDownTestSuite() { os_stop(); }
};

// Option names match in any case, but "800X600" with a capital X is refused. Invalid values leave
// resolution_specified at 0, but "-res 640x480 -res foo" keeps the code 7 set by the first.
// Because -res takes "-ref" as its value, "60" becomes the file. -screencapture reads leading
// digits, so "3x" gives 3, "x" and "  -4" give 0, and an overflowing value stops at 2147483647.
TEST_F(OptionsTest, Table) {
    const char* not_cool_res = "Ripla [information]: 800X600 is not a cool resolution.  "
                               "I'll pick the highest resolution!\n";
    const std::vector<OptionCase> cases = {
        {{}, 0, 0, 255, 0, ""},
        {{"-RES", "800x600"}, 1, 8, 255, 0, ""},
        {{"-res", "800X600"}, 0, 0, 255, 0, not_cool_res},
        {{"-res", "-ref", "60"}, 0, 0, 255, 0,
         "Ripla [information]: -ref is not a cool resolution.  I'll pick the highest resolution!\n",
         "60"},
        {{"-res", "640x480", "-res", "foo"}, 0, 7, 255, 0,
         "Ripla [information]: foo is not a cool resolution.  I'll pick the highest resolution!\n"},
        {{"-res", "1600x1200"}, 1, 14, 255, 0, ""},
        {{"-res", "512x384"}, 1, 3, 255, 0, ""},
        {{"-ref", "85"}, 0, 0, 7, 0, ""},
        {{"-Ref", "100"}, 0, 0, 6, 0, ""},
        {{"-ref", "59"}, 0, 0, 255, 0,
         "Ripla [information]: 59 is not a cool refresh rate.  I'll make it 60Hz!\n"},
        {{"-screencapture", "3x"}, 0, 0, 255, 3, ""},
        {{"-SCREENCAPTURE", "x"}, 0, 0, 255, 0, ""},
        {{"-screencapture", "  -4"}, 0, 0, 255, 0, ""},
        {{"-screencapture", "99999999999"}, 0, 0, 255, 2147483647, ""},
        // The last element that is no option nor an option's value names the file.
        {{"stray", "-res", "1024x768", "60"}, 1, 12, 255, 0, "", "60"},
        {{"-res", "800x600", "my models/cup.bpt"}, 1, 8, 255, 0, "", "my models/cup.bpt"},
        {{"-ref", "vase.obj"}, 0, 0, 255, 0,
         "Ripla [information]: vase.obj is not a cool refresh rate.  I'll make it 60Hz!\n"},
        {{"-x", "", "-screencapture", "2", "a.txt"}, 0, 0, 255, 2, "", "a.txt"},
        {{"-res"}, 0, 0, 255, 0, "Ripla [question]: resolution not specified\n"},
        {{"-ref"}, 0, 0, 255, 0, "Ripla [question]: refresh rate not specified\n"},
        {{"-screencapture"}, 0, 0, 255, 0,
         "Ripla [question]: number of screen captures not specified (won't capture any screens)\n"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ViewSettings settings;
        int32_t specified;
        std::string file;
        ::testing::internal::CaptureStderr();
        // Every case, even a bad or missing value, lets the program go on.
        EXPECT_EQ(read(c.args, &settings, &specified, &file), OPTIONS_GO_ON);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.box);
        EXPECT_EQ(file, c.file ? c.file : "(none)");
        EXPECT_EQ(specified, c.resolution_specified);
        // Invalid resolutions are expected as 0, so the code is compared only when the case names
        // one.
        if (c.resolution_code) {
            EXPECT_EQ(settings.resolution_code, c.resolution_code);
        }
        EXPECT_EQ(settings.refresh_code, c.refresh_code);
        EXPECT_EQ(settings.capture_count, c.capture_count);
    }
}

// A 400-character value cannot fit, so the text fills the buffer up to its terminator. The value
// is the part cut short, because the message's fixed ending still appears in full.
TEST(OptionMessage, LongValueIsCutToFitTheBuffer) {
    const std::string value(400, 'x');
    char text[MESSAGE_BUFFER_SIZE];
    format_option_message(text, "%s is not a cool refresh rate.  I'll make it 60Hz!", value.c_str());
    const std::string shown = text;
    EXPECT_EQ(shown.size(), (size_t)MESSAGE_BUFFER_SIZE - 1);
    const std::string suffix = " is not a cool refresh rate.  I'll make it 60Hz!";
    EXPECT_EQ(shown.substr(shown.size() - suffix.size()), suffix);
    format_option_message(text, "%s is not a cool resolution.  I'll pick the highest resolution!",
                          "abc");
    EXPECT_STREQ(text, "abc is not a cool resolution.  I'll pick the highest resolution!");
}

}  // namespace
