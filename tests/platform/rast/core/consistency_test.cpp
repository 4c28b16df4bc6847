// The image does not depend on the thread count, the SIMD path, or which
// vertex a triangle names first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/primitives.h"
#include "platform/rast/core/raster_control.h"
#include "tests/platform/rast/core/canvas.h"
#include "tests/platform/rast/core/texture_memory.h"

using namespace rast;
using namespace rast_test;

namespace {

// A busy scene: overlapping textured, fogged, depth-tested and blended
// triangles of every size, lines, state changes and a clear between them.
std::vector<uint16_t> draw_scene(uint32_t rotate) {
    static const TestTexture t0 = make_texture(10, 6, 5, 7, [](int32_t k, int32_t x, int32_t y) {
        return uint32_t((x * 37 + y * 11 + k * 1000) * 2654435761u >> 16);
    });
    static const TestTexture t1 = make_texture(12, 5, 5, 6, [](int32_t k, int32_t x, int32_t y) {
        return uint32_t((x * 13 + y * 71 + k) * 2246822519u >> 16);
    });
    Canvas c(301, 203);
    PipelineState s = gouraud_state(c.width, c.height);
    s.depth_mode = 2;
    s.fog_mode = 2;
    s.fog_color = 0x00604020;
    for (int32_t i = 0; i < 64; ++i) s.fog_table[i] = uint8_t(i * 4);
    s.units[0].source = t0.view;
    s.units[1].source = t1.view;
    for (TexUnitState& u : s.units) {
        u.min_filter = u.mag_filter = 1;
        u.mipmap_mode = 1;
        u.lod_bias = 0.5f;
    }
    s.units[0].rgb_function = 7;
    s.units[0].rgb_factor = 2;
    s.unit1_own_st = 1;
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> x(-40, 340), y(-40, 240), col(0, 255), w(1, 5000), st(-500, 1500);
    for (int32_t i = 0; i < 3000; ++i) {
        // A queued clear must land between the primitives around it.
        if (i == 2000) raster_clear(c.target(), 0x1234, 0x9000);
        if (i % 100 == 0) {
            const Combine colors[] = {{5, 1, 0, 1, 0}, {3, 1, 0, 1, 0}, {1, 0, 0, 0, 0}, {7, 2, 0, 1, 0}};
            s.color_combine = colors[(i / 100) % 4];
            s.blend_rgb_src = (i / 100) % 3 == 0 ? 1 : 4;
            s.blend_rgb_dst = (i / 100) % 3 == 0 ? 5 : 0;
            s.units[0].min_filter = (i / 100) % 2;
            touch(s);
        }
        const float size = i % 10 == 0 ? 300.0f : 12.0f;
        const float cx = x(rng), cy = y(rng);
        RVertex v[3];
        for (RVertex& p : v) {
            const float q = 1.0f / w(rng);
            p = {cx + (col(rng) / 255 - 0.5f) * size, cy + (col(rng) / 255 - 0.5f) * size, q, col(rng), col(rng), col(rng),
                 col(rng), st(rng) * q, st(rng) * q, st(rng) * q, st(rng) * q};
        }
        if (i % 37 == 0) {
            raster_line(s, c.target(), v[0], v[1]);
            continue;
        }
        const uint32_t r = rotate % 3;
        raster_triangle(s, c.target(), v[r], v[(r + 1) % 3], v[(r + 2) % 3]);
    }
    raster_flush();
    EXPECT_TRUE(c.guards_intact());
    std::vector<uint16_t> image(c.color.begin(), c.color.end());
    image.insert(image.end(), c.depth.begin(), c.depth.end());
    return image;
}

// More textures and fog tables than the library keeps decoded, switched
// between queued triangles: entries are evicted while batches that read
// them are still in flight, so eviction must wait for those first.
std::vector<uint16_t> draw_past_the_caches() {
    static const std::vector<TestTexture> textures = [] {
        std::vector<TestTexture> out;
        for (int32_t k = 0; k < 48; ++k)
            out.push_back(make_texture(10, 4, 4, 1, [k](int32_t, int32_t x, int32_t y) {
                return uint32_t((x * 31 + y * 7 + k * 977) * 2654435761u >> 16);
            }));
        return out;
    }();
    Canvas c(256, 192);
    PipelineState s = gouraud_state(c.width, c.height);
    s.color_combine = {3, 8, 0, 1, 0};  // the texture's colour
    s.fog_mode = 2;
    s.fog_color = 0x00204060;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 256), y(0, 192), w(1, 4000);
    for (int32_t round = 0; round < 3; ++round)
        for (int32_t k = 0; k < 48; ++k) {
            s.units[0].source = textures[size_t(k)].view;
            for (int32_t i = 0; i < 64; ++i) s.fog_table[i] = uint8_t(std::min(255, i * (k % 12 + 1)));
            touch(s);
            for (int32_t n = 0; n < 4; ++n) {
                const float cx = x(rng), cy = y(rng), q = 1.0f / w(rng);
                raster_triangle(s, c.target(), vtx(cx - 40, cy - 30, 255, 255, 255, 255, q, 0, 0),
                                vtx(cx + 40, cy - 20, 255, 255, 255, 255, q, 16, 0),
                                vtx(cx, cy + 40, 255, 255, 255, 255, q, 8, 16));
            }
        }
    raster_flush();
    EXPECT_TRUE(c.guards_intact());
    return std::vector<uint16_t>(c.color.begin(), c.color.end());
}

}  // namespace

TEST(Consistency, CachesEvictSafelyWhileBatchesAreInFlight) {
    raster_set_threads(1);
    const std::vector<uint16_t> one = draw_past_the_caches();
    for (int32_t n : {2, 4}) {
        raster_set_threads(n);
        EXPECT_TRUE(draw_past_the_caches() == one) << n << " threads";
    }
    raster_set_threads(2);
}

TEST(Consistency, OneAndSeveralThreadsGiveTheSameImage) {
    raster_set_threads(1);
    const std::vector<uint16_t> one = draw_scene(0);
    for (int32_t n : {2, 3, 5}) {
        raster_set_threads(n);
        EXPECT_TRUE(draw_scene(0) == one) << n << " threads";
    }
    raster_set_threads(2);
}

// Triangles given as arrays with shared corners, as a mesh is drawn: calls
// of two triangles, a call longer than a queued batch holds, and one whose
// array is larger than a batch's vertex pool (each triangle then brings its
// own corners); some of each facing away with culling on, between state
// changes.
std::vector<uint16_t> draw_meshes() {
    Canvas c(301, 203);
    PipelineState s = gouraud_state(c.width, c.height);
    s.depth_mode = 2;
    std::mt19937 rng(2028);
    std::uniform_real_distribution<float> jitter(-0.7f, 0.7f), col(0, 255), w(1, 500);
    for (const int32_t side : {2, 2, 45, 2, 90, 2, 30}) {
        s.cull_mode = side % 4 == 0 ? 0 : 1;
        touch(s);
        std::vector<RVertex> v;
        const float step = 300.0f / float(side);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                const float q = 1.0f / w(rng);
                v.push_back(vtx(float(x) * step + jitter(rng) * step, float(y) * step * 0.7f + jitter(rng) * step,
                                col(rng), col(rng), col(rng), 255, q));
            }
        std::vector<int32_t> corners;
        for (int32_t y = 0; y + 1 < side; ++y)
            for (int32_t x = 0; x + 1 < side; ++x) {
                const int32_t k = y * side + x;
                // Every third quad turned away from the viewer.
                const bool away = (x + y) % 3 == 0;
                corners.insert(corners.end(), {k, away ? k + side : k + 1, away ? k + 1 : k + side});
                corners.insert(corners.end(), {k + 1, k + side + 1, k + side});
            }
        raster_triangles(s, c.target(), v.data(), int32_t(v.size()), corners.data(), int32_t(corners.size() / 3));
    }
    raster_flush();
    EXPECT_TRUE(c.guards_intact());
    std::vector<uint16_t> image(c.color.begin(), c.color.end());
    image.insert(image.end(), c.depth.begin(), c.depth.end());
    return image;
}

TEST(Consistency, MeshesGiveTheSameImageWhateverTheThreads) {
    raster_set_threads(1);
    const std::vector<uint16_t> one = draw_meshes();
    for (int32_t n : {2, 4}) {
        raster_set_threads(n);
        EXPECT_TRUE(draw_meshes() == one) << n << " threads";
    }
    raster_set_threads(2);
}

TEST(Consistency, PortableAndSimdPathsGiveTheSameImage) {
    const int32_t simd = raster_set_simd(1);
    const std::vector<uint16_t> fast = draw_scene(0);
    raster_set_simd(0);
    const std::vector<uint16_t> portable = draw_scene(0);
    raster_set_simd(1);
    if (!simd) GTEST_SKIP() << "no AVX2 on this CPU";
    EXPECT_TRUE(fast == portable);
}

TEST(Consistency, FirstVertexDoesNotMatter) {
    const std::vector<uint16_t> a = draw_scene(0);
    EXPECT_TRUE(draw_scene(1) == a);
    EXPECT_TRUE(draw_scene(2) == a);
}

// Targets with tile words: clears skip the tiles that already hold their
// values. Two colour buffers take turns over one depth buffer, as a
// display's do. Frame after frame of clears to a few values and a few
// primitives (some writing depth, some not, a line, some partly or wholly
// off the canvas, one with a NaN corner), colour and depth must equal those
// of targets whose every clear fills everything, with 1 and 2 threads. The
// canvas's width and height are not multiples of a tile's.
TEST(Consistency, ClearsThatSkipTilesGiveTheSameImage) {
    constexpr int32_t W = 301, H = 203;
    for (int32_t threads : {1, 2}) {
        raster_set_threads(threads);
        Canvas plain[2] = {Canvas(W, H), Canvas(W, H)}, known[2] = {Canvas(W, H), Canvas(W, H)};
        const size_t tile_count = size_t(raster_tile_count(W, H));
        std::vector<uint32_t> color_tiles[2] = {std::vector<uint32_t>(tile_count), std::vector<uint32_t>(tile_count)};
        std::vector<uint32_t> depth_tiles(tile_count);
        PipelineState s = gouraud_state(W, H);
        s.depth_mode = 2;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> x(-60, 360), y(-60, 260), col(0, 255), w(1, 5000);
        const uint16_t clears[3][2] = {{0x1234, 0x9000}, {0x1234, 0xffff}, {0x0000, 0xffff}};
        for (int32_t frame = 0; frame < 80; ++frame) {
            const int32_t back = frame % 2;
            Target reference = plain[back].target(), target = known[back].target();
            reference.depth = plain[0].target().depth;
            target.depth = known[0].target().depth;
            target.color_tiles = color_tiles[back].data();
            target.depth_tiles = depth_tiles.data();
            const uint16_t* clear = clears[rng() % 3];
            raster_clear(reference, clear[0], clear[1]);
            raster_clear(target, clear[0], clear[1]);
            for (uint32_t n = rng() % 4; n > 0; --n) {
                s.depth_mask = int32_t(rng() % 2);
                s.clip_x0 = rng() % 3 == 0 ? 150 : 0;
                touch(s);
                const float size = rng() % 4 == 0 ? 400.0f : 30.0f;
                const float cx = x(rng), cy = y(rng);
                RVertex v[3];
                for (RVertex& p : v)
                    p = vtx(cx + (col(rng) / 255 - 0.5f) * size, cy + (col(rng) / 255 - 0.5f) * size, col(rng),
                            col(rng), col(rng), 255, 1.0f / w(rng));
                if (rng() % 8 == 0) v[2].x = NAN;
                for (const Target& t : {reference, target}) {
                    if (n == 2) raster_line(s, t, v[0], v[1]);
                    else raster_triangle(s, t, v[0], v[1], v[2]);
                }
            }
            raster_flush();
            ASSERT_TRUE(known[back].color == plain[back].color) << threads << " threads, frame " << frame;
            ASSERT_TRUE(known[0].depth == plain[0].depth) << threads << " threads, frame " << frame;
        }
        EXPECT_TRUE(known[0].guards_intact() && known[1].guards_intact());
    }
    raster_set_threads(2);
}

// The tile words are a contract with whoever writes a plane outside the
// pipeline: zero them, or the next clear skips stale pixels. Builds with
// asserts check every skipped tile, with one thread and with queued work.
TEST(ConsistencyDeathTest, AClearSkippingAStaleTileFails) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are off in this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int32_t W = 301, H = 203;
    for (int32_t threads : {1, 2}) {
        raster_set_threads(threads);
        Canvas c(W, H);
        std::vector<uint32_t> color_tiles(size_t(raster_tile_count(W, H))), depth_tiles(color_tiles.size());
        Target t = c.target();
        t.color_tiles = color_tiles.data();
        t.depth_tiles = depth_tiles.data();
        raster_clear(t, 0x1234, 0x9000);
        raster_flush();
        // Written and its word zeroed, as the contract asks: cleared again.
        t.color[200 * W + 300] = 0x4321;
        color_tiles[(200 >> TILE_ROW_SHIFT) * TILE_COLUMNS + std::min(300 >> TILE_COLUMN_SHIFT, TILE_COLUMNS - 1)] = 0;
        raster_clear(t, 0x1234, 0x9000);
        raster_flush();
        EXPECT_EQ(c.at(300, 200), 0x1234);
        // Written without: the clear that would skip it stops.
        t.color[5 * W + 7] = 0x4321;
        EXPECT_DEATH(
            {
                raster_clear(t, 0x1234, 0x9000);
                raster_flush();
            },
            "tile_holds")
            << threads << " threads";
    }
    raster_set_threads(2);
#endif
}
