// The shipped scene drawn by the program's own frame steps into the real
// library, read back from the colour buffer. RIPLA_TEST_IMAGES=dir writes
// each picture there as a PPM file, to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/draw_surfaces.h"
#include "app/frame_loop.h"
#include "app/input_state.h"
#include "device/device_info.h"
#include "device/display.h"
#include "device/render_state.h"
#include "geom/camera.h"
#include "geom/viewport.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"
#include "surface/surface.h"
#include "tests/tess/drawn_frame.h"

// Counts the process's allocations (glibc: the program's malloc stands in
// for the C library's, and operator new comes through it). Not under the
// address or thread sanitizer, whose own allocator must see every block.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef COUNT_ALLOCATIONS
#define COUNT_ALLOCATIONS 1
#endif

static volatile long allocation_count;
#if COUNT_ALLOCATIONS
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n) {
    allocation_count = allocation_count + 1;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    allocation_count = allocation_count + 1;
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    allocation_count = allocation_count + 1;
    return __libc_realloc(p, n);
}
#endif

namespace {

constexpr int32_t WIDTH = DRAWN_WIDTH;
constexpr int32_t HEIGHT = DRAWN_HEIGHT;

class SceneDraw : public ::testing::Test {
protected:
    std::vector<uint16_t> texels;

    static void SetUpTestSuite() { start_headless_platform(); }
    static void TearDownTestSuite() { os_stop(); }

    void SetUp() override {
        open_drawn_display(texels);
        input_state.cursor = {WIDTH / 2, HEIGHT / 2};  // the mouse at rest
        ASSERT_TRUE(load_surface_file("data/ripla.txt"));
        view_settings.bspline = 1;
    }
    void TearDown() override {
        release_surfaces();
        device_close_display();
        device_shutdown();
    }

    // Draws one frame's surfaces into the back buffer; returns the triangles.
    int32_t draw_scene() {
        rastBufferClear(0, 0, 0xffff);
        view_direction = camera.back;
        build_frame_transform();
        return draw_surfaces();
    }

    // Share of pixels that are not black; writes the picture on request.
    double lit_share(const std::string& name) {
        const std::vector<uint16_t> pixels = read_drawn_frame(name);
        long lit = 0;
        for (uint16_t p : pixels) lit += p != 0;
        return (double)lit / (double)pixels.size();
    }
};

struct SceneCase {
    const char* name;
    void (*set)(ViewSettings&);
    double min_share;  // of the pixels not black
};

TEST_F(SceneDraw, TheShippedSceneFillsMuchOfTheStartView) {
    const SceneCase cases[] = {
        {"start", [](ViewSettings&) {}, 0.12},
        {"wireframe", [](ViewSettings& vs) { vs.wireframe = 1; }, 0.02},
        {"forward", [](ViewSettings& vs) { vs.forward_differencing = 1; }, 0.12},
        {"bezier", [](ViewSettings& vs) { vs.bspline = 0; }, 0.15},
        {"poly_normals_specular_env",
         [](ViewSettings& vs) {
             vs.use_control_normals = 0;
             vs.specular = 1;
             vs.environment_map = 1;
         },
         0.12},
        {"green_gaps", [](ViewSettings& vs) { vs.gap_fill_mode = 2; }, 0.12},
        {"points_normals",
         [](ViewSettings& vs) {
             vs.show_control_points = 1;
             vs.draw_normals = 1;
         },
         0.12},
        {"static_level", [](ViewSettings& vs) { vs.dynamic_lod = 0; }, 0.12},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_start_up_values();
        view_settings.bspline = 1;  // as a successful start-up load leaves it
        view_settings.screen_width = (float)WIDTH;
        view_settings.screen_height = (float)HEIGHT;
        input_state.cursor = {WIDTH / 2, HEIGHT / 2};
        c.set(view_settings);
        EXPECT_GT(draw_scene(), 500);
        EXPECT_GT(lit_share(c.name), c.min_share);
    }
}

TEST_F(SceneDraw, FramesAllocateNothing) {
    if (!COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under this sanitizer";
    view_settings.show_control_points = 1;
    view_settings.specular = 1;
    view_settings.environment_map = 1;
    // The same flight several times: over the first ones the library's work
    // lists grow to their largest; the last must not allocate at all.
    long allocations[6];
    for (long& count : allocations) {
        camera.position = {0, 0, 10, 0};
        const long before = allocation_count;
        for (int32_t frame = 0; frame < 50; ++frame) {
            // Closer, then sideways: the levels of detail change.
            input_state.key_flags = frame < 25 ? KEY_UP : KEY_LEFT;
            draw_frame();
        }
        count = allocation_count - before;
    }
    EXPECT_EQ(allocations[5], 0) << "earlier flights: " << allocations[0] << " " << allocations[1]
                                 << " " << allocations[2] << " " << allocations[3] << " "
                                 << allocations[4];
}

}  // namespace
