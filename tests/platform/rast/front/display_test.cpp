// Display open and close, clear, swap rotation and read-back.
#include <string>

#include "platform/rast/core/pipeline.h"
#include "rast_fixture.h"

namespace rast_test {
namespace {

// Each case starts the library with its own board setting and opens one display. Accepted values
// are resolution codes 3, 7, 8, 12, 13 and 14, refresh codes such as 0, 3, 8 and 255 (but not 9 or
// -1), format 1, origin 0, 2 or 3 buffers and exactly 1 aux buffer. A bare refuse code refuses
// that resolution for any buffer count; code:n refuses it only with n buffers; + joins several
// entries.
TEST(RastDisplay, OpensEveryResolutionAndRefusesWhatTheBoardCannotDo) {
    struct Case {
        const char* board;
        int32_t resolution, buffers, refresh, format, origin, aux;
        bool opens;
    };
    const Case cases[] = {
        {"", 3, 2, 0, 1, 0, 1, true},
        {"", 7, 3, 8, 1, 0, 1, true},
        {"", 8, 2, 255, 1, 0, 1, true},
        {"", 12, 3, 3, 1, 0, 1, true},
        {"", 13, 2, 0, 1, 0, 1, true},
        {"", 14, 3, 0, 1, 0, 1, true},
        {"", 9, 2, 0, 1, 0, 1, false},   // no such resolution
        {"", 12, 2, 9, 1, 0, 1, false},  // no such refresh code
        {"", 12, 2, -1, 1, 0, 1, false},
        {"", 12, 2, 0, 0, 0, 1, false},  // colour format
        {"", 12, 2, 0, 1, 1, 1, false},  // origin
        {"", 12, 1, 0, 1, 0, 1, false},  // buffers
        {"", 12, 4, 0, 1, 0, 1, false},
        {"", 12, 2, 0, 1, 0, 0, false},  // aux buffers
        {"", 12, 2, 0, 1, 0, 2, false},
        {"refuse=12", 12, 2, 0, 1, 0, 1, false},
        {"refuse=12", 12, 3, 0, 1, 0, 1, false},
        {"refuse=12", 8, 3, 0, 1, 0, 1, true},
        {"refuse=12:3", 12, 3, 0, 1, 0, 1, false},
        {"refuse=12:3", 12, 2, 0, 1, 0, 1, true},
        {"refuse=8+12:2", 12, 3, 0, 1, 0, 1, true},
        {"refuse=8+12:2", 8, 2, 0, 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        start_library(c.board);
        Context ctx = open_display(c.resolution, c.buffers, c.refresh, c.format, c.origin, c.aux);
        EXPECT_EQ(bool(ctx), c.opens) << "board '" << c.board << "' resolution " << c.resolution
                                      << " buffers " << c.buffers;
        // Reading the bottom-right pixel must succeed and reading one column past it must fail,
        // which ties the opened frame's size to rast_resolution_size.
        if (c.opens) {
            int32_t w = 0, h = 0;
            ASSERT_TRUE(rast_resolution_size(c.resolution, &w, &h));
            uint16_t p;
            EXPECT_TRUE(rastReadRegion(1, w - 1, h - 1, 1, 1, 2, &p));
            EXPECT_FALSE(rastReadRegion(1, w, h - 1, 1, 1, 2, &p));
        }
        rastShutdown();
    }
    // Leaves RIPLA_BOARD unset, so tests that run later see the default board.
    unsetenv("RIPLA_BOARD");
}

// Opening fails before the library starts, while a display is already open and after shutdown;
// closing the display, or starting the library again, lets the next open succeed.
TEST(RastDisplay, OpensOnlyWhenStartedAndClosed) {
    EXPECT_FALSE(open_display()) << "before rastInit";
    start_library();
    Context first = open_display();
    ASSERT_TRUE(first);
    EXPECT_FALSE(open_display()) << "already open";
    close_display(first);
    // The reopen asks for a different resolution, so the closed display does not fix the size.
    Context second = open_display(RAST_RES_800x600);
    EXPECT_TRUE(second);
    rastShutdown();
    EXPECT_FALSE(open_display()) << "after rastShutdown";
    start_library();
    EXPECT_TRUE(open_display()) << "started again";
    rastShutdown();
}

#if RIPLA_GEN == 3
// In generation 3 a display is closed through its handle; only the current handle closes it, while
// a stale handle or null is ignored.
TEST(RastDisplay, OnlyTheCurrentContextCloses) {
    start_library();
    RastContext first = open_display();
    ASSERT_TRUE(first);
    rastCloseDisplay(first);
    RastContext second = open_display();
    ASSERT_TRUE(second);
    // The two handles differ, so the first can be told apart as stale once the second is open.
    EXPECT_NE(first, second);
    uint16_t p;
    rastCloseDisplay(first);  // stale
    rastCloseDisplay(nullptr);
    EXPECT_TRUE(rastReadRegion(1, 0, 0, 1, 1, 2, &p)) << "still open";
    rastCloseDisplay(second);
    EXPECT_FALSE(rastReadRegion(1, 0, 0, 1, 1, 2, &p));
    rastShutdown();
}
#endif

// Each row gives a resolution code with its width and height; 0 and 15 are rejected as codes.
TEST(RastDisplay, ResolutionCodes) {
    const int32_t codes[][3] = {{3, 512, 384},   {7, 640, 480},    {8, 800, 600},
                                {12, 1024, 768}, {13, 1280, 1024}, {14, 1600, 1200}};
    for (const auto& c : codes) {
        int32_t w = 0, h = 0;
        EXPECT_TRUE(rast_resolution_size(c[0], &w, &h));
        EXPECT_EQ(w, c[1]);
        EXPECT_EQ(h, c[2]);
    }
    int32_t w = 0, h = 0;
    EXPECT_FALSE(rast_resolution_size(0, &w, &h));
    EXPECT_FALSE(rast_resolution_size(15, &w, &h));
}

using RastReadBack = RastTest;

// The fixture's display is 640x480. The stride is in bytes, so a full 640-pixel row of 16-bit
// pixels needs 1280. Rectangles that reach past an edge, start at a negative position, have zero
// size, use a stride below two bytes per pixel, name a buffer other than 0 or 1, or whose position
// plus size overflows int32 all fail.
TEST_F(RastReadBack, RectanglesMustLieWhollyInsideTheDisplay) {
    struct Case {
        int32_t buffer, x, y, w, h, stride;
        bool ok;
    };
    const Case cases[] = {
        {1, 0, 0, 640, 480, 1280, true},   {0, 0, 0, 640, 480, 1280, true},
        {1, 639, 479, 1, 1, 2, true},      {1, 10, 20, 30, 40, 100, true},
        {1, 600, 0, 41, 1, 82, false},     {1, 0, 470, 1, 11, 2, false},
        {1, -1, 0, 2, 2, 4, false},        {1, 0, -1, 2, 2, 4, false},
        {1, 0, 0, 0, 1, 2, false},         {1, 0, 0, 1, 0, 2, false},
        {1, 0, 0, 4, 1, 6, false},  // stride shorter than a row
        {2, 0, 0, 1, 1, 2, false},  // no such buffer
        {1, 2147483647, 0, 1, 1, 2, false}, {1, 1, 0, 2147483647, 1, 2, false},
    };
    // One whole frame plus slack, so that every accepted case writes inside the vector.
    std::vector<uint16_t> dst(640 * 480 + 16, 0x1234);
    for (const Case& c : cases) {
        EXPECT_EQ(bool(rastReadRegion(c.buffer, c.x, c.y, c.w, c.h, c.stride, dst.data())), c.ok)
            << c.buffer << " " << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    EXPECT_FALSE(rastReadRegion(1, 0, 0, 1, 1, 2, nullptr));
}

TEST_F(RastReadBack, ClearFillsTheWholeBackBufferTopRowFirst) {
    rastClipWindow(10, 10, 20, 20);  // the clear ignores the clip window
    rastBufferClear(0xff204080u, 0, 0xffff);  // a=ff b=20 g=40 r=80
    // Opposite corners of the whole buffer carry the clear colour even though both lie outside the
    // 10..20 clip window.
    EXPECT_EQ(pixel(0, 0), rgb565(0x80, 0x40, 0x20));
    EXPECT_EQ(pixel(639, 479), rgb565(0x80, 0x40, 0x20));

    // A stride wider than the rectangle leaves the gap untouched; rows come top first.
    Vert a{0, 0}, b{640, 0}, c{0, 1};
    a.r = b.r = c.r = 255;
    rastClipWindow(0, 0, 640, 480);
    draw(a, b, c);  // covers row 0 only
    // Two rows of four 16-bit values: with an 8-byte stride, the fourth value of each row is the
    // gap that must keep its 0xab bytes.
    uint16_t out[2][4];
    std::memset(out, 0xab, sizeof out);
    // Buffer 1 is the back buffer that drawing goes to. The 3x2 read at x 5 must give red in row 0
    // from the triangle and the clear colour in row 1, with the gap untouched.
    ASSERT_TRUE(rastReadRegion(1, 5, 0, 3, 2, 8, out));
    EXPECT_EQ(out[0][0], rgb565(255, 0, 0));
    EXPECT_EQ(out[1][0], rgb565(0x80, 0x40, 0x20));
    EXPECT_EQ(out[0][3], 0xabab);
}

// Each frame clears to its own colour; after a swap the back buffer holds
// what was drawn one (2 buffers) or two (3 buffers) frames before.
TEST(RastSwap, BuffersRotate) {
    for (int32_t buffers : {2, 3}) {
        start_library();
        ASSERT_TRUE(open_display(RAST_RES_512x384, buffers));
        // Colours are packed with red in the low byte, green next and blue above, which is how
        // they are unpacked for rgb565 below.
        const uint32_t colours[] = {0x0000ff, 0x00ff00, 0xff0000, 0xffffff};
        uint16_t p;
        for (int frame = 0; frame < 4; ++frame) {
            rastBufferClear(colours[frame], 0, 0xffff);
            rastBufferSwap(0);
            // Buffer 0 is the front buffer, which right after the swap must show the frame just
            // cleared.
            ASSERT_TRUE(rastReadRegion(0, 3, 3, 1, 1, 2, &p));
            EXPECT_EQ(p, rgb565(colours[frame] & 0xff, (colours[frame] >> 8) & 0xff,
                                colours[frame] >> 16))
                << "front is the frame just swapped";
            ASSERT_TRUE(rastReadRegion(1, 3, 3, 1, 1, 2, &p));
            // With 3 buffers at frame 2, older is 0, so the back buffer shows colours[0]; at
            // frames 0 and 1 older is negative and the back buffer has never been cleared, so it
            // reads 0. With 2 buffers, frame 1 shows colours[0].
            int older = frame + 1 - buffers;
            uint16_t expected = older < 0 ? 0 : rgb565(colours[older] & 0xff, (colours[older] >> 8) & 0xff,
                                                       colours[older] >> 16);
            EXPECT_EQ(p, expected) << buffers << " buffers, frame " << frame;
        }
        rastShutdown();
    }
}

// A clear skips the tiles that hold its colour and depth already. Whatever
// the thread and buffer count, each presented frame (the front buffer read
// back after the swap) is the clear colour with only what that frame drew,
// and depth is cleared again where earlier frames wrote it: frame 4's far
// triangle lies behind frame 3's near one and must still show.
TEST(RastSwap, FramesThatDrawLittleShowTheWholeClear) {
    const uint16_t sky = rgb565(0x20, 0x40, 0x80), red = rgb565(255, 0, 0), green = rgb565(0, 255, 0);
    for (int32_t threads : {1, 2})
        for (int32_t buffers : {2, 3}) {
            start_library();
            ASSERT_TRUE(open_display(RAST_RES_512x384, buffers));
            declare_app_layout();
            // Depth testing is turned on, so depth left by frame 3's near triangle would hide
            // frame 4's far one if a skipped clear kept it.
            rastDepthBufferMode(2);
            rastDepthBufferFunction(1);
            rast::raster_set_threads(threads);
            std::vector<uint16_t> front(512 * 384);
            for (int32_t frame = 0; frame < 8; ++frame) {
                rastBufferClear(0x804020, 0, 0xffff);
                uint16_t drawn = sky;
                if (frame == 0 || frame == 3 || frame == 4) {
                    drawn = frame == 4 ? green : red;
                    // oow is 1/w: frame 3's triangle at w 10 is nearer than frame 4's at w 1000,
                    // yet frame 4 must still draw.
                    const float oow = frame == 4 ? 1.0f / 1000 : 1.0f / 10;
                    Vert a{200, 150, 255, 0, 0}, b{260, 150, 255, 0, 0}, c{200, 210, 255, 0, 0};
                    for (Vert* v : {&a, &b, &c}) {
                        v->oow = oow;
                        if (frame == 4) v->r = 0, v->g = 255;
                    }
                    draw(a, b, c);
                }
                rastBufferSwap(0);
                ASSERT_TRUE(rastReadRegion(0, 0, 0, 512, 384, 1024, front.data()));
                int32_t others = 0;
                for (uint16_t p : front) others += p != sky;
                // Pixel (215, 170) lies inside the right triangle with corners (200, 150), (260,
                // 150) and (200, 210).
                EXPECT_EQ(front[size_t(170) * 512 + 215], drawn) << threads << " threads, " << buffers << " buffers, frame " << frame;
                // The triangle's legs are 60 pixels, so it covers 60*59/2 = 1770 pixels; every
                // other pixel must be sky, so no earlier frame's triangle may survive a skipped
                // clear.
                EXPECT_EQ(others, drawn == sky ? 0 : 60 * 59 / 2) << threads << " threads, " << buffers << " buffers, frame " << frame;
            }
            rastShutdown();
        }
    // Leaves the raster at two threads for the tests that follow.
    rast::raster_set_threads(2);
}

// Without an open display, clear, swap and draw are ignored and read-back fails.
TEST(RastSwap, CallsWithoutADisplayDoNothing) {
    start_library();
    rastBufferClear(0xffffffff, 0, 0xffff);
    rastBufferSwap(1);
    Vert a{0, 0}, b{10, 0}, c{0, 10};
    draw(a, b, c);
    uint16_t p;
    EXPECT_FALSE(rastReadRegion(1, 0, 0, 1, 1, 2, &p));
    rastShutdown();
    rastShutdown();  // twice is harmless
}

}  // namespace
}  // namespace rast_test
