#include <gtest/gtest.h>

#include <cmath>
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
    ASSERT_EQ(save_surface_file(copy.c_str()), 1);
    EXPECT_EQ(read_text(copy), read_text(SHIPPED));
    release_surfaces();
}

// A flat, fine pool first (the waves move it), then shapes whose sizes let
// the Bezier reading use every point; every point in the start view.
TEST(ShippedScene, InTheStartView) {
    ASSERT_EQ(load_surface_file(SHIPPED), 1);
    ASSERT_GE(surface_count, 3);
    const Surface& pool = surfaces[0];
    EXPECT_GE(pool.columns, 16);
    EXPECT_GE(pool.rows, 16);
    for (int32_t k = 0; k < pool.columns * pool.rows; ++k) {
        EXPECT_EQ(pool.control_points[k].z, 0.0f);
        EXPECT_FLOAT_EQ(pool.control_normals[k].z, 1.0f);
    }
    for (int32_t s = 1; s < surface_count; ++s) {
        EXPECT_EQ((surfaces[s].columns - 1) % 3, 0) << s;
        EXPECT_EQ((surfaces[s].rows - 1) % 3, 0) << s;
    }

    // Eye at world (0, 0, 10) looking along +y with z up, 60 degrees
    // vertically on a 4:3 screen; world = (20x, 20y, 10z).
    const float tan_half_height = std::tan(30.0f * 3.14159265f / 180.0f);
    const float tan_half_width = tan_half_height * 4.0f / 3.0f;
    for (int32_t s = 0; s < surface_count; ++s) {
        for (int32_t k = 0; k < surfaces[s].columns * surfaces[s].rows; ++k) {
            const ControlPoint& p = surfaces[s].control_points[k];
            const float ahead = 20.0f * p.y, across = 20.0f * p.x, above = 10.0f * p.z - 10.0f;
            EXPECT_GT(ahead, 1.0f) << s << ":" << k;
            EXPECT_LT(std::fabs(across), tan_half_width * ahead) << s << ":" << k;
            EXPECT_LT(std::fabs(above), tan_half_height * ahead) << s << ":" << k;
        }
    }
    release_surfaces();
}

}  // namespace
