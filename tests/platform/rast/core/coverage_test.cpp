// Which pixels a triangle covers: watertight meshes, the fill rule, the cull
// sign and the clip window.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "platform/rast/core/pipeline.h"
#include "tests/platform/rast/core/canvas.h"

using namespace rast;
using namespace rast_test;

namespace {

// Additive blending of a constant 1-unit colour counts the hits per pixel.
PipelineState counting_state(int32_t w, int32_t h) {
    PipelineState s = gouraud_state(w, h);
    s.color_combine = {1, 0, 1, 0, 0};  // local: the constant colour
    s.constant_color = 0xff080408;      // one step of each 5-6-5 channel
    s.blend_rgb_src = 4;
    s.blend_rgb_dst = 4;
    touch(s);
    return s;
}
const uint16_t ONE_HIT = rgb565(8, 4, 8);

// A jittered grid mesh reaching past every side of the canvas, cells split
// along alternating diagonals, both windings.
void draw_jittered_mesh(const PipelineState& s, Canvas& c, uint32_t seed, float cell) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.2f * cell, 0.2f * cell);
    const int32_t nx = int32_t(c.width / cell) + 4, ny = int32_t(c.height / cell) + 4;
    std::vector<RVertex> grid(size_t(nx) * ny);
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            float x = (i - 1) * cell + jitter(rng), y = (j - 1) * cell + jitter(rng);
            if ((i + j) % 5 == 0 && cell > 10) {  // some vertices on pixel centres and edges
                x = std::floor(x) + 0.5f;
                y = std::floor(y);
            }
            grid[size_t(j) * nx + i] = vtx(x, y);
        }
    for (int32_t j = 0; j + 1 < ny; ++j)
        for (int32_t i = 0; i + 1 < nx; ++i) {
            const RVertex& a = grid[size_t(j) * nx + i];
            const RVertex& b = grid[size_t(j) * nx + i + 1];
            const RVertex& d = grid[size_t(j + 1) * nx + i];
            const RVertex& e = grid[size_t(j + 1) * nx + i + 1];
            if ((i + j) % 2) {
                raster_triangle(s, c.target(), a, b, e);
                raster_triangle(s, c.target(), e, d, a);  // opposite start
            } else {
                raster_triangle(s, c.target(), a, d, b);  // negative winding
                raster_triangle(s, c.target(), b, d, e);
            }
        }
    raster_flush();
}

}  // namespace

TEST(Coverage, JitteredMeshHitsEveryPixelOnce) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (float cell : {3.7f, 16.0f, 61.3f}) {
            Canvas c(203, 117);
            PipelineState s = counting_state(c.width, c.height);
            draw_jittered_mesh(s, c, seed, cell);
            EXPECT_EQ(c.count(ONE_HIT), c.width * c.height) << "seed " << seed << " cell " << cell;
            EXPECT_TRUE(c.guards_intact());
        }
    }
}

TEST(Coverage, FanAroundCentreHitsEveryPixelOnce) {
    // Many thin triangles meeting at one point, as a clipped polygon or a
    // gap-filling strip produces.
    Canvas c(64, 64);
    PipelineState s = counting_state(c.width, c.height);
    const int32_t n = 97;
    const float cx = 31.5f, cy = 32.0f, r = 100.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
        raster_triangle(s, c.target(), vtx(cx, cy), vtx(cx + r * std::cos(a0), cy + r * std::sin(a0)),
                        vtx(cx + r * std::cos(a1), cy + r * std::sin(a1)));
    }
    raster_flush();
    EXPECT_EQ(c.count(ONE_HIT), c.width * c.height);
}

TEST(Coverage, FillRuleOnPixelCentres) {
    // A square split along its diagonal with every edge through pixel centres:
    // the top and left edges are drawn, the bottom and right ones are not.
    Canvas c(16, 16);
    PipelineState s = counting_state(c.width, c.height);
    const RVertex a = vtx(2.5f, 2.5f), b = vtx(10.5f, 2.5f), d = vtx(2.5f, 10.5f), e = vtx(10.5f, 10.5f);
    raster_triangle(s, c.target(), a, b, e);
    raster_triangle(s, c.target(), a, e, d);
    raster_flush();
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 2 && y < 10;
            EXPECT_EQ(c.at(x, y), inside ? ONE_HIT : 0) << x << "," << y;
        }
}

TEST(Coverage, CullDropsNegativeAreaWithYDown) {
    // Positive signed area with y growing downward: (x1-x0)(y2-y0) - (x2-x0)(y1-y0) > 0,
    // which on screen runs clockwise. A mesh cell (i, j) of the surface, with
    // u to the right and v upward on screen, gives A = (0, 0), B = (0, -1),
    // D = (1, -1): (A, B, D) is clockwise, positive, and must be kept.
    Canvas c(32, 32);
    PipelineState s = counting_state(c.width, c.height);
    s.cull_mode = 1;
    touch(s);
    const RVertex a = vtx(4, 20), b = vtx(4, 4), d = vtx(20, 4);
    raster_triangle(s, c.target(), a, b, d);  // clockwise on screen: kept
    raster_flush();
    const int32_t kept = c.count(ONE_HIT);
    EXPECT_GT(kept, 100);
    raster_triangle(s, c.target(), a, d, b);  // counter-clockwise: dropped
    raster_flush();
    EXPECT_EQ(c.count(ONE_HIT), kept);
    s.cull_mode = 0;
    touch(s);
    raster_triangle(s, c.target(), a, d, b);
    raster_flush();
    EXPECT_EQ(c.count(rgb565(16, 8, 16)), kept);  // drawn again on the same pixels
}

TEST(Coverage, ClipWindowLimitsDrawing) {
    struct Case {
        int32_t x0, y0, x1, y1;
    } cases[] = {{0, 0, 40, 30}, {5, 7, 17, 9}, {-10, -10, 100, 100}, {20, 10, 20, 30}, {30, 25, 10, 5}};
    for (const Case& k : cases) {
        Canvas c(40, 30);
        PipelineState s = counting_state(c.width, c.height);
        s.clip_x0 = k.x0;
        s.clip_y0 = k.y0;
        s.clip_x1 = k.x1;
        s.clip_y1 = k.y1;
        touch(s);
        raster_triangle(s, c.target(), vtx(-50, -50), vtx(200, -50), vtx(-50, 200));
        raster_flush();
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const bool inside = x >= k.x0 && x < k.x1 && y >= k.y0 && y < k.y1;
                ASSERT_EQ(c.at(x, y), inside ? ONE_HIT : 0) << x << "," << y << " clip " << k.x0;
            }
        EXPECT_TRUE(c.guards_intact());
    }
}

namespace {

// Checks every pixel of the canvas against the triangle's edge functions at
// the pixel centres; X and Y are the vertices on the 1/256 grid.
void expect_as_edge_functions(const Canvas& c, int64_t X[3], int64_t Y[3], const std::string& label) {
    const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area < 0) {
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            bool inside = area != 0;
            for (int32_t i = 0; i < 3 && inside; ++i) {
                const int32_t j = (i + 1) % 3;
                const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
                const int64_t e = dx * (256 * y + 128 - Y[i]) - dy * (256 * x + 128 - X[i]);
                inside = e > 0 || (e == 0 && (dy < 0 || (dy == 0 && dx > 0)));
            }
            ASSERT_EQ(c.at(x, y), inside ? ONE_HIT : 0) << x << "," << y << " " << label;
        }
}

}  // namespace

TEST(Coverage, EveryPixelAsTheEdgeFunctionsSay) {
    // Single triangles against the edge functions evaluated at every pixel
    // centre, with vertices on the 1/256 grid, many of them on pixel centres
    // and rows of centres (the middle vertex's row is where a side turns
    // from one edge to the next), drawn whole and cut into tiles.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> sub(-40 * 256, 340 * 256), small(-6 * 256, 6 * 256), coin(0, 3);
    for (int32_t threads : {1, 2}) {
        raster_set_threads(threads);
        Canvas c(300, 150);
        const PipelineState s = counting_state(c.width, c.height);
        for (int32_t n = 0; n < 400; ++n) {
            int64_t X[3], Y[3];
            for (int32_t i = 0; i < 3; ++i) {
                X[i] = i == 0 || n % 2 ? sub(rng) : X[0] + small(rng);  // odd cases large, even ones small
                Y[i] = i == 0 || n % 2 ? sub(rng) / 2 : Y[0] + small(rng);
                if (coin(rng) == 0) Y[i] = Y[i] / 256 * 256 + 128;  // on a row of centres
                if (coin(rng) == 0) X[i] = X[i] / 256 * 256 + 128;
            }
            c.clear(0, 0xffff);
            raster_triangle(s, c.target(), vtx(X[0] / 256.0f, Y[0] / 256.0f), vtx(X[1] / 256.0f, Y[1] / 256.0f),
                            vtx(X[2] / 256.0f, Y[2] / 256.0f));
            raster_flush();
            expect_as_edge_functions(c, X, Y, "case " + std::to_string(n) + " threads " + std::to_string(threads));
            if (HasFatalFailure()) return;
        }
        EXPECT_TRUE(c.guards_intact());
    }
    raster_set_threads(1);
}

TEST(Coverage, EdgesWhoseFirstRowDivisionComesOutLow) {
    // The set-up divides from a rounded reciprocal; for these edges the
    // first row's quotient lands one below the floor and must be corrected
    // upward, or a pixel with edge value +1 is lost. Random triangles almost
    // never meet such an edge. Vertices in 1/256 pixel.
    const int64_t fixtures[][6] = {
        {0, 55, 1785, 1073, -512, 1280},  // pixel (0, 0) has edge value +1
        {1785, 1073, -512, 1280, 0, 55},  // the same, named from another vertex
        {0, 55, 1785, 1073, 569, 1280},   // the edge as a long side
        {0, 55, 1785, 1073, -2, 1032},
    };
    Canvas c(12, 8);
    const PipelineState s = counting_state(c.width, c.height);
    for (const auto& f : fixtures) {
        int64_t X[3] = {f[0], f[2], f[4]}, Y[3] = {f[1], f[3], f[5]};
        c.clear(0, 0xffff);
        raster_triangle(s, c.target(), vtx(X[0] / 256.0f, Y[0] / 256.0f), vtx(X[1] / 256.0f, Y[1] / 256.0f),
                        vtx(X[2] / 256.0f, Y[2] / 256.0f));
        raster_flush();
        expect_as_edge_functions(c, X, Y, "fixture " + std::to_string(&f - fixtures));
    }
}
