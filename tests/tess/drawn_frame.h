// What the tests that draw whole frames into the real library share: the
// headless platform, a 640 x 480 display with the render state set, and a
// checker-board texture on every unit in place of the program's textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "device/device_info.h"
#include "device/display.h"
#include "device/render_state.h"
#include "geom/viewport.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

constexpr int32_t DRAWN_WIDTH = 640;
constexpr int32_t DRAWN_HEIGHT = 480;
constexpr int32_t TEST_TEXTURE_SIDE = 64;

// The headless platform on a virtual clock, with nothing from the caller's
// environment replayed or recorded. For SetUpTestSuite.
inline void start_headless_platform() {
    setenv("RIPLA_PLATFORM", "headless", 1);
    setenv("RIPLA_FRAME_MS", "20", 1);
    unsetenv("RIPLA_SCRIPT");
    unsetenv("RIPLA_BOARD");
    unsetenv("RIPLA_RAST_RECORD");
    ASSERT_TRUE(os_start());
}

// A light checker board of 8 x 8 squares on every texture unit.
inline void load_test_texture(std::vector<uint16_t>& texels) {
    texels.assign(TEST_TEXTURE_SIDE * TEST_TEXTURE_SIDE, 0);
    for (int32_t y = 0; y < TEST_TEXTURE_SIDE; ++y)
        for (int32_t x = 0; x < TEST_TEXTURE_SIDE; ++x)
            texels[y * TEST_TEXTURE_SIDE + x] = ((x / 8 + y / 8) % 2) ? 0xffff : 0xb5b6;
    RastTexInfo info{};
#if RIPLA_GEN == 2
    info.large_lod = info.small_lod = 8 - 6;
    info.aspect = 3;
#else
    info.large_lod = info.small_lod = 6;
    info.aspect = 0;
#endif
    info.format = RAST_TEXFMT_RGB_565;
    info.data = texels.data();
    for (int32_t unit = 0; unit < texture_unit_count(); ++unit) {
        const uint32_t address = rastTexMinAddress(unit);
        ASSERT_TRUE(rastTexDownloadMipMap(unit, address, RAST_MIPMAPLEVELMASK_BOTH, &info));
        rastTexSource(unit, address, RAST_MIPMAPLEVELMASK_BOTH, &info);
    }
}

// The start-up settings, the device started and its display opened at
// 640 x 480 with the viewport and render state of the program, and the test
// texture placed. For SetUp.
inline void open_drawn_display(std::vector<uint16_t>& texels) {
    set_start_up_values();
    ASSERT_TRUE(device_start());
    ASSERT_TRUE(device_open_display(RAST_RES_640x480));
    view_settings.screen_width = (float)DRAWN_WIDTH;
    view_settings.screen_height = (float)DRAWN_HEIGHT;
    set_viewport(view_settings.near_plane, 0, DRAWN_WIDTH, 0, DRAWN_HEIGHT, 1, 65535);
    set_render_state();
    load_test_texture(texels);
}

// The colour buffer read back. With RIPLA_TEST_IMAGES=dir it is also written
// there as NAME_genN.ppm, to look at.
inline std::vector<uint16_t> read_drawn_frame(const std::string& name) {
    std::vector<uint16_t> pixels(DRAWN_WIDTH * DRAWN_HEIGHT);
    EXPECT_TRUE(rastReadRegion(1, 0, 0, DRAWN_WIDTH, DRAWN_HEIGHT, DRAWN_WIDTH * 2, pixels.data()));
    if (const char* dir = std::getenv("RIPLA_TEST_IMAGES")) {
        const std::string path =
            std::string(dir) + "/" + name + "_gen" + std::to_string(RIPLA_GEN) + ".ppm";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", DRAWN_WIDTH, DRAWN_HEIGHT);
            for (uint16_t p : pixels) {
                const unsigned char rgb[3] = {(unsigned char)((p >> 11) << 3),
                                              (unsigned char)(((p >> 5) & 63) << 2),
                                              (unsigned char)((p & 31) << 3)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
    return pixels;
}
