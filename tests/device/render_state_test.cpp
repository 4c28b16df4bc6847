/*
 * Tests the fog table builder and the render state set after a display opens. The second test
 * turns call recording on and runs the headless platform twice, first with a two-unit board, then
 * with a one-unit board. Each run starts the device, opens a display and sets the render state.
 * The recorded calls are then compared with the expected sequence: the settings for each texture
 * unit first, then the shared ones.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "device/display.h"
#include "device/render_state.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"
#include "tests/platform/rast/recorded_calls.h"

namespace {

TEST(FogTable, RampsFromEntry41AndIsFullFrom47) {
    uint8_t table[RAST_FOG_TABLE_SIZE];
    build_fog_table(table);
    for (int i = 0; i <= 40; ++i) EXPECT_EQ(table[i], 0) << i;
    const uint8_t ramp[] = {11, 34, 65, 104, 148, 199};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(table[41 + i], ramp[i]) << 41 + i;
    for (int i = 47; i < RAST_FOG_TABLE_SIZE; ++i) EXPECT_EQ(table[i], 255) << i;
}

// The state set after every display open, in its order, read back from a
// recording of the library calls.
TEST(RenderState, SetInItsOrder) {
    using namespace rast::rec;
    // Per process: the two builds' tests run side by side.
    const std::string path_text = "/tmp/ripla-render-state-" + std::to_string(getpid()) + ".rec";
    const char* path = path_text.c_str();
    setenv("RIPLA_PLATFORM", "headless", 1);
    unsetenv("RIPLA_SCRIPT");
    // Every library call of the process goes to this one file, which is removed at the end.
    setenv("RIPLA_RAST_RECORD", path, 1);
    for (const char* board : {"units=2", "units=1"}) {
        SCOPED_TRACE(board);
        setenv("RIPLA_BOARD", board, 1);
        ASSERT_TRUE(os_start());
        view_settings = ViewSettings{};
        view_settings.screen_width = 640.0f;
        view_settings.screen_height = 480.0f;
        ASSERT_TRUE(device_start());
        ASSERT_TRUE(device_open_display(7));
        set_render_state();
        device_shutdown();
        os_stop();

        // One recording spans the process: look after the last start of the library.
        std::vector<RecordedCall> calls = read_recorded_calls(path);
        // The search goes back to the last OP_INIT, then forward to the first texture filter call,
        // where the render state begins. With no OP_INIT the search starts from index 0.
        size_t first = calls.size();
        while (first > 0 && calls[first - 1].op != OP_INIT) --first;
        while (first < calls.size() && calls[first].op != OP_TEX_FILTER_MODE) ++first;
        calls.erase(calls.begin(), calls.begin() + (long)first);

        const uint32_t half = std::bit_cast<uint32_t>(0.5f);
        std::vector<RecordedCall> expected;
        // board[6] is the digit after "units=", so two units expect two blocks of texture
        // settings.
        for (uint32_t unit = 0; unit < (board[6] == '2' ? 2u : 1u); ++unit) {
            expected.push_back({OP_TEX_FILTER_MODE, {unit, 1, 1}});
            // The LOD bias is recorded as the bits of the float 0.5.
            expected.push_back({OP_TEX_LOD_BIAS, {unit, half}});
            expected.push_back({OP_TEX_MIPMAP_MODE, {unit, 1, 0}});
            expected.push_back({OP_TEX_CLAMP_MODE, {unit, 0, 0}});
        }
        expected.push_back({OP_ALPHA_TEST_REFERENCE, {255}});
        expected.push_back({OP_CULL_MODE, {1}});
        expected.push_back({OP_DEPTH_BUFFER_MODE, {2}});
        expected.push_back({OP_DEPTH_BUFFER_FUNCTION, {3}});
        expected.push_back({OP_DEPTH_MASK, {1}});
        expected.push_back({OP_ALPHA_TEST_FUNCTION, {7}});
        expected.push_back({OP_CLIP_WINDOW, {0, 0, 640, 480}});
#if RIPLA_GEN == 3
        expected.push_back({OP_COORDINATE_SPACE, {0}});
        expected.push_back({OP_VERTEX_LAYOUT, {0x01, 0, 1}});
        expected.push_back({OP_VERTEX_LAYOUT, {0x04, 12, 1}});
        expected.push_back({OP_VERTEX_LAYOUT, {0x20, 16, 1}});
        expected.push_back({OP_VERTEX_LAYOUT, {0x10, 28, 1}});
        expected.push_back({OP_VERTEX_LAYOUT, {0x40, 32, 1}});
#endif
        expected.push_back({OP_FOG_COLOR, {0}});
        expected.push_back({OP_FOG_MODE, {2}});
        expected.push_back({OP_FOG_TABLE, {}});
        ASSERT_GE(calls.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(calls[i].op, expected[i].op);
            // Only words present on both sides are compared, so the fog table, expected with no
            // words, is checked by its op alone.
            for (size_t w = 0; w < expected[i].words.size() && w < calls[i].words.size(); ++w)
                EXPECT_EQ(calls[i].words[w], expected[i].words[w]);
        }
        // The table handed over is the one built above: byte 41 is its first fogged entry.
        const RecordedCall& table = calls[expected.size() - 1];
        ASSERT_GE(table.words.size(), 16u);
        // The table words hold 4 bytes each, low byte first. Byte 41 is byte 1 of word 10 (41 = 4
        // × 10 + 1), and word 15 holds bytes 60 to 63, all 255.
        EXPECT_EQ((table.words[10] >> 8) & 0xff, 11u);
        EXPECT_EQ(table.words[15], 0xffffffffu);
    }
    unsetenv("RIPLA_RAST_RECORD");
    unsetenv("RIPLA_BOARD");
    std::remove(path);
}

}  // namespace
