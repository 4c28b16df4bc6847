// The clipper with hostile vertices: not-a-number, infinities, huge and tiny
// values, w of zero, a triangle bent out of convexity by rounding. Whatever
// it gets, it returns within its bounds and hands the library only finite
// vertices inside the view volume.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "geom/clip.h"
#include "geom/viewport.h"
#include "tests/geom/fake_rast.h"

namespace {

const float INF = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Zeroes the whole vertex so unset fields are 0, then takes oow as 1/w. So w 0 gives +inf, −0
// gives −inf and NaN gives NaN. Colour, alpha and textures are fixed finite values, so any
// non-finite output must come from the clipper's own arithmetic.
ScreenVertex vertex(float x, float y, float z, float w = 1.0f) {
    ScreenVertex v;
    std::memset(&v, 0, sizeof v);
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    v.oow = 1.0f / w;
    v.r = v.g = v.b = 100.0f;
    v.a = 7.0f;
    v.s0 = v.t0 = v.s1 = v.t1 = 3.0f;
    return v;
}

// Checks every field the library reads for finiteness but holds only x and y to the viewport, with
// 0.01 of slack for rounding at the cuts. Depth need only be finite here.
bool finite_and_inside(const ScreenVertex& v) {
    const float fields[] = {v.x, v.y, v.z, v.oow, v.r, v.g, v.b, v.a, v.s0, v.t0, v.s1, v.t1};
    for (float f : fields)
        if (!std::isfinite(f)) return false;
    const float slack = 0.01f;
    return v.x >= viewport.x_min - slack && v.x <= viewport.x_max + slack && v.y >= viewport.y_min - slack &&
           v.y <= viewport.y_max + slack;
}

struct Case {
    const char* what;
    ScreenVertex a, b, c;
};

}  // namespace

TEST(HostileClip, EveryCaseStaysInBoundsAndSendsOnlyFiniteVertices) {
    set_viewport(1.0f, 0.0f, 640.0f, 0.0f, 480.0f, 1.0f, 65535.0f);
    // in lies inside, right is past the right edge and low is below the bottom, so most cases need
    // real cuts beside their bad vertex.
    const ScreenVertex in = vertex(320, 240, 100), right = vertex(900, 200, 100), low = vertex(300, 700, 100);
    const Case cases[] = {
        {"NaN x", vertex(NaN, 100, 100), right, low},
        {"NaN y", in, vertex(700, NaN, 100), low},
        {"NaN z", in, right, vertex(300, 700, NaN)},
        {"NaN w", vertex(700, 100, 100, NaN), in, low},
        {"NaN everywhere", vertex(NaN, NaN, NaN, NaN), vertex(NaN, NaN, NaN, NaN), vertex(NaN, NaN, NaN, NaN)},
        {"+inf x", vertex(INF, 100, 100), in, low},
        {"-inf y", in, vertex(100, -INF, 100), right},
        {"inf z", in, right, vertex(300, 300, INF)},
        {"-inf z", in, right, vertex(300, 300, -INF)},
        {"inf w", vertex(700, 100, 100, INF), in, low},
        {"huge", vertex(3e38f, 100, 100), vertex(-3e38f, 300, 100), vertex(100, 3e38f, 100)},
        {"huge and tiny", vertex(1e30f, 1e-30f, 100), vertex(-1e-30f, 1e30f, 100), in},
        {"denormal spread", vertex(-1e-40f, 100, 100), vertex(640.0f + 1e-40f, 100, 100), vertex(320, 481, 100)},
        {"w zero", vertex(700, 100, 100, 0.0f), in, low},
        {"w minus zero", vertex(700, 100, 100, -0.0f), in, low},
        {"w zero everywhere", vertex(700, 100, 100, 0.0f), vertex(-10, 100, 100, 0.0f), vertex(300, 600, 100, 0.0f)},
        {"behind the eye", vertex(700, 100, -5, -1.0f), in, vertex(300, 700, 5e4f, 2.0f)},
        {"all behind", vertex(700, 100, -5, -1.0f), vertex(-5, 100, -5, -2.0f), vertex(300, 700, -5, -3.0f)},
        {"near a hair", vertex(-1e-7f, 240, 1.0f - 1e-7f), vertex(640.0f + 1e-5f, 239.99999f, 65535.0f + 0.01f),
         vertex(320, 480.00001f, 1.0f)},
        {"bent by rounding",  // nearly collinear across the corner: rounding may fold it
         vertex(-0.1f, -0.1f, 100), vertex(640.1f, 480.1f, 100), vertex(320.00003f, 240.00002f, 100)},
        {"sliver through every plane", vertex(-1e6f, -1e6f, 0.5f), vertex(1e6f, 1e6f, 7e4f), vertex(-1e6f, -1e6f + 1, 0.5f)},
    };
    for (const Case& k : cases) {
        // Each case runs three times with its vertices rotated, so the odd vertex comes first,
        // second and third. A clipper that treats its starting vertex apart meets each position.
        for (int rotation = 0; rotation < 3; ++rotation) {
            const ScreenVertex* v[3] = {&k.a, &k.b, &k.c};
            const ScreenVertex &p = *v[rotation], &q = *v[(rotation + 1) % 3], &r = *v[(rotation + 2) % 3];
            const std::string what = std::string(k.what) + ", rotation " + std::to_string(rotation);
            draw_calls.clear();
            const int32_t triangles = draw_clipped_triangle(p, q, r);
            EXPECT_GE(triangles, 0) << what;
            // A convex polygon of n vertices is drawn as n − 2 triangles, so the count can't pass
            // CLIP_POLYGON_MAX − 2.
            EXPECT_LE(triangles, CLIP_POLYGON_MAX - 2) << what;
            size_t vertices = 0;
            for (const DrawCall& call : draw_calls) {
                vertices += call.vertices.size();
                for (const ScreenVertex& s : call.vertices) EXPECT_TRUE(finite_and_inside(s)) << what;
            }
            // No triangles must mean that no vertices reached the library.
            if (triangles == 0) {
                EXPECT_EQ(vertices, 0u) << what;
            }

            draw_calls.clear();
            // Over the three rotations the line gets each edge of the triangle once: (a, b), (b,
            // c), (c, a).
            const int32_t lines = draw_clipped_line(p, q);
            EXPECT_TRUE(lines == 0 || lines == 1) << what;
            for (const DrawCall& call : draw_calls)
                for (const ScreenVertex& s : call.vertices) EXPECT_TRUE(finite_and_inside(s)) << what << " (line)";
        }
    }
}
