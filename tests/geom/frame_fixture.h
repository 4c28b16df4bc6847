// A frame set up as at start-up: 640 x 480, near 1, far 1000, world scale
// (20, 20, 10), the start camera and spins at rest.
#pragma once

#include <gtest/gtest.h>

#include "geom/camera.h"
#include "settings/view_settings.h"

class StartFrame : public ::testing::Test {
protected:
    void SetUp() override {
        view_settings = ViewSettings{};
        view_settings.screen_width = 640.0f;
        view_settings.screen_height = 480.0f;
        set_start_view();
    }
};
