// Shared set-up for the rasterizer front-end tests, built once per
// generation: a started library with a display, vertices in each
// generation's layout, and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geom/screen_vertex.h"
#include "platform/rast/rast.h"

namespace rast_test {

// A vertex in the application's terms, turned into the generation's record.
struct Vert {
    float x, y;
    float r = 0, g = 0, b = 0, a = 255;
    float oow = 1;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

// Generation 2: the fixed 60-byte record. Generation 3: the application's
// 56-byte record (x 0, y 4, z 8, oow 12, rgb 16, a 28, st0 32, st1 40).
struct Record {
    float f[15];
};
inline Record to_record(const Vert& v) {
    Record out{};
#if RIPLA_GEN == 2
    float fields[15] = {v.x, v.y, 0, v.r, v.g, v.b, 0, v.a, v.oow, v.s0, v.t0, 0, v.s1, v.t1, 0};
#else
    float fields[15] = {v.x, v.y, 0, v.oow, v.r, v.g, v.b, v.a, v.s0, v.t0, v.s1, v.t1, 0, 0, 0};
#endif
    std::memcpy(out.f, fields, sizeof fields);
    return out;
}

// Gen 3: the layout the application declares (unit 1 coordinates off).
inline void declare_app_layout() {
#if RIPLA_GEN == 3
    declare_screen_vertex_layout();
#endif
}

// Unit 1 reads its own s and t (or not).
inline void unit1_own_coordinates(bool on) {
#if RIPLA_GEN == 2
    rastHints(RAST_HINT_STWHINT, on ? uint32_t(RAST_HINT_UNIT1_OWN_ST) : 0u);
#else
    rastVertexLayout(RAST_PARAM_ST1, on ? 40 : 0, on ? 1 : 0);
#endif
}

inline void draw(const Vert& a, const Vert& b, const Vert& c) {
    Record ra = to_record(a), rb = to_record(b), rc = to_record(c);
    rastDrawTriangle(&ra, &rb, &rc);
}

// A texture description in the generation's codes: sides 2^lw x 2^lh,
// `levels` mip levels.
inline RastTexInfo tex_info(int32_t lw, int32_t lh, int32_t levels, int32_t format,
                            const void* data) {
    int32_t larger = lw > lh ? lw : lh;
#if RIPLA_GEN == 2
    int32_t large = 8 - larger;
    return RastTexInfo{large + levels - 1, large, 3 + lh - lw, format, const_cast<void*>(data)};
#else
    return RastTexInfo{larger - (levels - 1), larger, lw - lh, format, const_cast<void*>(data)};
#endif
}

// The whole saved state as bytes.
inline std::vector<uint8_t> saved_state() {
#if RIPLA_GEN == 2
    RastState s;
    rastGetState(&s);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<uint8_t>(p, p + sizeof s);
#else
    int32_t size = 0;
    EXPECT_EQ(rastGet(RAST_QUERY_STATE_SIZE, 4, &size), 4);
    // A guard band shows the library writes exactly the size it reports.
    std::vector<uint8_t> block(size_t(size) + 16, 0xee);
    rastGetState(block.data());
    for (size_t i = size_t(size); i < block.size(); ++i) EXPECT_EQ(block[i], 0xee);
    block.resize(size_t(size));
    return block;
#endif
}

inline void restore_state(const std::vector<uint8_t>& block) {
#if RIPLA_GEN == 2
    RastState s;
    std::memcpy(&s, block.data(), sizeof s);
    rastSetState(&s);
#else
    rastSetState(block.data());
#endif
}

inline uint16_t rgb565(int r, int g, int b) {
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Starts the library with a board description (RIPLA_BOARD), no display.
inline void start_library(const char* board = nullptr) {
    setenv("RIPLA_PLATFORM", "headless", 1);
    unsetenv("RIPLA_RAST_RECORD");
    if (board) setenv("RIPLA_BOARD", board, 1);
    else unsetenv("RIPLA_BOARD");
    rastInit();
}

#if RIPLA_GEN == 2
using Context = int32_t;
#else
using Context = RastContext;
#endif

inline Context open_display(int32_t resolution = RAST_RES_640x480, int32_t buffers = 2,
                            int32_t refresh = 0, int32_t format = 1, int32_t origin = 0,
                            int32_t aux = 1) {
    return rastOpenDisplay(nullptr, resolution, refresh, format, origin, buffers, aux);
}

inline void close_display(Context context) {
#if RIPLA_GEN == 2
    (void)context;
    rastCloseDisplay();
#else
    rastCloseDisplay(context);
#endif
}

// A started library with a 640 x 480 display, depth cleared, black back buffer.
class RastTest : public ::testing::Test {
protected:
    void SetUp() override {
        start_library();
        context_ = open_display();
        ASSERT_TRUE(context_);
        declare_app_layout();
        rastBufferClear(0, 0, 0xffff);
    }
    void TearDown() override {
        rastShutdown();
        unsetenv("RIPLA_BOARD");
    }

    static uint16_t pixel(int32_t x, int32_t y, int32_t buffer = 1) {
        uint16_t p = 0xdead;
        EXPECT_TRUE(rastReadRegion(buffer, x, y, 1, 1, 2, &p));
        return p;
    }
    static std::vector<uint16_t> frame(int32_t buffer = 1) {
        std::vector<uint16_t> pixels(640 * 480);
        EXPECT_TRUE(rastReadRegion(buffer, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }

    Context context_{};
};

}  // namespace rast_test
