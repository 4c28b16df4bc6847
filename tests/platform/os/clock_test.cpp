#include "headless_fixture.h"

namespace {

using headless_test::HeadlessOs;

struct VirtualClock {
    const char* frame_ms;
    std::vector<uint32_t> readings;  // before the first present, then after each
};

TEST_F(HeadlessOs, VirtualClockMovesOnlyWithFrames) {
    const VirtualClock cases[] = {
        {"20", {0, 20, 40, 60}},
        {"0", {0, 0, 0}},
        {"4294967295", {0, 4294967295u, 4294967294u}},  // wraps like the real clock
    };
    for (const VirtualClock& c : cases) {
        ASSERT_EQ(start(nullptr, c.frame_ms), 1) << c.frame_ms;
        const uint16_t pixels[4] = {};
        for (size_t i = 0; i < c.readings.size(); ++i) {
            if (i > 0) os_present(pixels, 2, 2, 2, 1);
            // Reading the clock and handling messages never moves it.
            EXPECT_EQ(os_time_ms(), c.readings[i]) << c.frame_ms << " reading " << i;
            OsMessage message;
            os_peek_message(&message);
            EXPECT_EQ(os_time_ms(), c.readings[i]) << c.frame_ms << " reading " << i;
        }
        os_stop();
    }
}

}  // namespace
