// Separate surfaces that share edges, and rings closing on themselves, drawn
// by the real library at levels of detail that differ across those edges:
// no background may show through inside the model's outline. RIPLA_TEST_IMAGES=dir
// writes each picture there as a PPM file, to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/draw_surfaces.h"
#include "device/device_info.h"
#include "device/display.h"
#include "device/render_state.h"
#include "geom/camera.h"
#include "geom/viewport.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"
#include "surface/patch.h"
#include "surface/surface.h"
#include "tess/edge_links.h"
#include "tests/tess/barrel_fixture.h"
#include "tests/tess/drawn_frame.h"

namespace {

constexpr int32_t WIDTH = DRAWN_WIDTH;
constexpr int32_t HEIGHT = DRAWN_HEIGHT;
// Magenta, alpha on top, then blue, green, red: no lit grey texel comes out
// so. Read back once cleared, in the colour buffer's own format.
constexpr uint32_t CLEAR_COLOR = 0xffff00ff;
uint16_t background;

struct Picture {
    long model = 0;     // pixels not of the background
    long enclosed = 0;  // background pixels the outside cannot reach
};

// Background pixels reached from the border through background pixels are
// outside; the rest show through a crack.
Picture measure(const std::vector<uint16_t>& pixels) {
    std::vector<char> outside(pixels.size(), 0);
    std::vector<int32_t> todo;
    auto reach = [&](int32_t x, int32_t y) {
        const int32_t k = y * WIDTH + x;
        if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT || outside[k] || pixels[k] != background)
            return;
        outside[k] = 1;
        todo.push_back(k);
    };
    for (int32_t x = 0; x < WIDTH; ++x) {
        reach(x, 0);
        reach(x, HEIGHT - 1);
    }
    for (int32_t y = 0; y < HEIGHT; ++y) {
        reach(0, y);
        reach(WIDTH - 1, y);
    }
    while (!todo.empty()) {
        const int32_t k = todo.back();
        todo.pop_back();
        reach(k % WIDTH - 1, k / WIDTH);
        reach(k % WIDTH + 1, k / WIDTH);
        reach(k % WIDTH, k / WIDTH - 1);
        reach(k % WIDTH, k / WIDTH + 1);
    }
    Picture p;
    for (size_t k = 0; k < pixels.size(); ++k) {
        p.model += pixels[k] != background;
        p.enclosed += pixels[k] == background && !outside[k];
    }
    return p;
}

class SeparateSurfaces : public ::testing::Test {
protected:
    std::vector<uint16_t> texels;

    static void SetUpTestSuite() { start_headless_platform(); }
    static void TearDownTestSuite() { os_stop(); }

    void SetUp() override {
        open_drawn_display(texels);
    }
    void TearDown() override {
        release_surfaces();
        device_close_display();
        device_shutdown();
    }

    std::vector<uint16_t> draw(const char* name) {
        rastBufferClear(CLEAR_COLOR, 0, 0xffff);
        EXPECT_TRUE(rastReadRegion(1, 0, 0, 1, 1, 2, &background));
        view_direction = camera.back;
        build_frame_transform();
        draw_surfaces();
        const std::vector<uint16_t> pixels = read_drawn_frame(name);
        return pixels;
    }
};

// Links whose two patches were drawn at different levels this frame.
int32_t links_at_different_levels(int32_t bspline) {
    std::vector<EdgeLink> links;
    find_edge_links(links, surfaces, surface_count, bspline);
    int32_t count = 0;
    for (const EdgeLink& l : links) {
        const int32_t n = surfaces[l.first_surface].patches[l.first_patch].subdivisions;
        const int32_t m = surfaces[l.second_surface].patches[l.second_patch].subdivisions;
        count += n != 0 && m != 0 && n != m;
    }
    return count;
}

struct View {
    const char* name;
    float distance;  // surface units ahead of the eye
    int32_t bspline;
};

TEST_F(SeparateSurfaces, NoBackgroundShowsInsideTheOutlineNearOrFar) {
    const View views[] = {
        {"barrel_near", 4.5f, 0},
        {"barrel_far", 10.5f, 0},
        {"periodic_ring_near", 3.0f, 1},
        {"periodic_ring_far", 6.25f, 1},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        set_start_up_values();
        view_settings.screen_width = (float)WIDTH;
        view_settings.screen_height = (float)HEIGHT;
        view_settings.waves_paused = 1;
        view_settings.bspline = v.bspline;
        if (v.bspline)
            install_surface_set({make_periodic_ring(v.distance)});
        else
            install_surface_set(make_barrel(v.distance, -60.0f));
        const Picture p = measure(draw(v.name));
        // The levels do differ across the shared edges, or nothing is shown.
        EXPECT_GT(links_at_different_levels(v.bspline), 0);
        EXPECT_GT(p.model, 300);
        EXPECT_EQ(p.enclosed, 0) << "model pixels " << p.model;
    }
}

}  // namespace
