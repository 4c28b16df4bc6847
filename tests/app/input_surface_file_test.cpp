// L and S: the surface file in the working directory, and the selection
// that must not outlive the set it points into.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/input_fixture.h"
#include "app/key_commands.h"
#include "app/status_message.h"
#include "surface/test_files.h"

namespace {

// Runs each test inside a fresh scratch folder as the working directory.
class SurfaceKeysTest : public InputTest {
protected:
    ScratchFolder folder;
    std::filesystem::path home;

    void SetUp() override {
        InputTest::SetUp();
        home = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        install_surfaces({{2, 2, {0, 0, 0, 1.234f, 0, 0, 0, 1, 0, 1, 1, -0.5f}},
                          {2, 3, {0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 2, 1, 1, 2, 1}}});
    }
    void TearDown() override {
        std::filesystem::current_path(home);
        release_surfaces();
    }
};

TEST_F(SurfaceKeysTest, SThenLKeepsTheMeshesRoundedAndDropsTheSelection) {
    std::filesystem::create_directory("data");
    key_down(VK_S);
    ASSERT_NE(read_text("data/ripla.txt"), "<missing>");
    surfaces[1].control_points[4].z = 99.0f;  // moved after the save
    input_state.selected_point = &surfaces[1].control_points[4];
    key_down(VK_L);
    EXPECT_EQ(input_state.selected_point, nullptr);
    ASSERT_EQ(surface_count, 2);
    EXPECT_EQ(surfaces[1].rows, 3);
    EXPECT_EQ(surfaces[1].control_points[4].z, 1.0f);
    EXPECT_EQ(surfaces[0].control_points[1].x, 1.23f);
    EXPECT_EQ(surfaces[0].control_points[3].z, -0.5f);
}

TEST_F(SurfaceKeysTest, AFailedReloadStillDropsTheSelection) {
    input_state.selected_point = &surfaces[0].control_points[0];
    key_down(VK_L);  // no data folder: nothing to read
    EXPECT_EQ(input_state.selected_point, nullptr);
    EXPECT_EQ(surface_count, 2);  // a file that cannot be opened leaves the set
}

// S says for a few seconds where the set went, or why it could not.
TEST_F(SurfaceKeysTest, SSaysWhereItSavedOrWhyItFailed) {
    key_down(VK_S);  // no data folder
    EXPECT_EQ(folder_entries(folder.path), std::vector<std::string>{});
    const uint32_t now = os_time_ms();
    ASSERT_NE(due_status_message(now), nullptr);
    EXPECT_STREQ(due_status_message(now), "save failed: no such file or directory");
    EXPECT_NE(due_status_message(now + STATUS_MESSAGE_MS - 1), nullptr);
    EXPECT_EQ(due_status_message(now + STATUS_MESSAGE_MS), nullptr) << "gone after a few seconds";

    std::filesystem::create_directory("data");
    key_down(VK_S);
    ASSERT_NE(due_status_message(os_time_ms()), nullptr);
    EXPECT_STREQ(due_status_message(os_time_ms()), "saved to data/ripla.txt");
}

}  // namespace
