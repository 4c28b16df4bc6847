// A frame set up as at start-up: 640 x 480, near 1, far 1000, world scale
// (20, 20, 10), the start camera and spins at rest.
#pragma once

#include <gtest/gtest.h>

#include "app/view_settings.h"
#include "geom/camera.h"

class StartFrame : public ::testing::Test {
protected:
    void SetUp() override {
        view_settings = ViewSettings{};
        view_settings.screen_width = 640.0f;
        view_settings.screen_height = 480.0f;
        view_settings.near_plane = 1.0f;
        view_settings.far_plane = 1000.0f;
        view_settings.world_scale = {20.0f, 20.0f, 10.0f};
        camera = Camera{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 10, 0}};
        light_vector = Vector{1, 1, 1, 0};
        spin_reset(&object_spin);
        spin_reset(&light_spin);
        view_direction = camera.back;
    }
};
