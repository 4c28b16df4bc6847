#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "surface/surface.h"
#include "test_files.h"

namespace {

const char* const SHIPPED = "data/ripla.txt";

// The shipped file is in the writer's layout: a save reproduces it exactly.
TEST(ShippedScene, SaveReproducesTheFile) {
    ASSERT_EQ(load_surface_file(SHIPPED), 1);
    ScratchFolder folder;
    const std::string copy = folder.file("ripla.txt");
    int error = 0;
    ASSERT_EQ(save_surface_file(copy.c_str(), &error), 1) << std::strerror(error);
    EXPECT_EQ(read_text(copy), read_text(SHIPPED));
    release_surfaces();
}

// A flat pool first (the waves move it), then shapes whose sizes let the
// Bezier reading use every point. How the start view shows them is checked
// on a rendered frame (tests/app/start_view_test.cpp).
TEST(ShippedScene, PoolFirstSizesThreeKPlusOne) {
    ASSERT_EQ(load_surface_file(SHIPPED), 1);
    ASSERT_GE(surface_count, 3);
    const Surface& pool = surfaces[0];
    EXPECT_GE(pool.columns, 16);
    EXPECT_GE(pool.rows, 16);
    for (int32_t k = 0; k < pool.columns * pool.rows; ++k) {
        EXPECT_EQ(pool.control_points[k].z, 0.0f);
        EXPECT_FLOAT_EQ(pool.control_normals[k].z, 1.0f);
    }
    for (int32_t s = 0; s < surface_count; ++s) {
        EXPECT_EQ((surfaces[s].columns - 1) % 3, 0) << s;
        EXPECT_EQ((surfaces[s].rows - 1) % 3, 0) << s;
    }
    release_surfaces();
}

}  // namespace
