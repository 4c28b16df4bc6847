// Vertices of each generation reach the pixels; strips and polygons draw the
// triangles they stand for; bad vertices draw nothing and never crash.
#include <cmath>
#include <limits>
#include <string>

#include "rast_fixture.h"

namespace rast_test {
namespace {

using RastDraw = RastTest;

// Counts how many pixels of a read-back frame equal one value.
int count_pixels(const std::vector<uint16_t>& frame, uint16_t value) {
    int n = 0;
    for (uint16_t p : frame) n += p == value;
    return n;
}

// The fixture's frame starts black. (290, 290) lies past the hypotenuse x + y = 400 of the
// triangle, and (50, 50) lies before its corner.
TEST_F(RastDraw, FlatTriangleShowsItsVertexColour) {
    Vert a{100, 100}, b{300, 100}, c{100, 300};
    for (Vert* v : {&a, &b, &c}) v->r = 255, v->g = 0, v->b = 255;
    draw(a, b, c);
    EXPECT_EQ(pixel(120, 120), rgb565(255, 0, 255));
    EXPECT_EQ(pixel(290, 290), 0) << "outside";
    EXPECT_EQ(pixel(50, 50), 0);
}

#if RIPLA_GEN == 3
// Parameters can sit anywhere in the vertex; what is not declared reads as 0.
TEST_F(RastDraw, DeclaredLayoutIsWhereVerticesAreRead) {
    struct Packed {
        float rgb[3];
        float pad;
        float xy[2];
    };
    // An offset of 0 with a last argument of 0 undeclares XY, Q, A and ST0; RGB is then declared
    // at offset 0 and XY at 16, which matches Packed, where xy follows three colour floats and one
    // pad float.
    rastVertexLayout(RAST_PARAM_XY, 0, 0);
    rastVertexLayout(RAST_PARAM_Q, 0, 0);
    rastVertexLayout(RAST_PARAM_A, 0, 0);
    rastVertexLayout(RAST_PARAM_ST0, 0, 0);
    rastVertexLayout(RAST_PARAM_RGB, 0, 1);
    rastVertexLayout(RAST_PARAM_XY, 16, 1);
    Packed p[3] = {{{0, 255, 0}, 0, {100, 100}}, {{0, 255, 0}, 0, {300, 100}},
                   {{0, 255, 0}, 0, {100, 300}}};
    rastDrawTriangle(&p[0], &p[1], &p[2]);
    EXPECT_EQ(pixel(120, 120), rgb565(0, 255, 0));

    // The buffer is cleared to white before colour is undeclared, so a black pixel shows the
    // triangle did draw, with its colour read as 0.
    rastVertexLayout(RAST_PARAM_RGB, 0, 0);
    rastBufferClear(0xffffffff, 0, 0xffff);
    rastDrawTriangle(&p[0], &p[1], &p[2]);
    EXPECT_EQ(pixel(120, 120), 0) << "colour not declared reads as black";
}
#endif

// Cells of a grid as the application emits them: corners A, B in the top row,
// C, D below; generation 2 draws (A, B, D) and (A, D, C), a strip draws
// (A, B, C), (B, C, D). Culling drops a whole cell or none of it, in either
// generation, and a mirrored cell the other way round.
TEST_F(RastDraw, StripTrianglesKeepTheOrientationOfTheirCell) {
    Vert A{100, 100}, B{300, 100}, C{100, 300}, D{300, 300};
    for (Vert* v : {&A, &B, &C, &D}) v->r = v->g = v->b = 255;
    const uint16_t white = rgb565(255, 255, 255);
    // With culling on, exactly one winding of the cell survives; the test accepts either one.
    rastCullMode(1);

    draw(A, B, D);
    draw(A, D, C);
    std::vector<uint16_t> cell = frame();
    rastBufferClear(0, 0, 0xffff);
    draw(A, D, B);
    draw(A, C, D);
    std::vector<uint16_t> mirrored = frame();
    // The two triangles of a cell together cover 200*200 pixels, so one frame must be fully white
    // and the other hold no white at all; a half-culled cell would fail both.
    int kept = count_pixels(cell, white), kept_mirrored = count_pixels(mirrored, white);
    EXPECT_TRUE((kept == 200 * 200 && kept_mirrored == 0) || (kept == 0 && kept_mirrored == 200 * 200))
        << kept << " and " << kept_mirrored << " pixels kept";

#if RIPLA_GEN == 3
    // The same four corners, drawn as one strip in the array form, must reproduce the generation-2
    // cell pixel for pixel.
    Record r[4] = {to_record(A), to_record(B), to_record(C), to_record(D)};
    const void* list[4] = {&r[0], &r[1], &r[2], &r[3]};
    rastBufferClear(0, 0, 0xffff);
    rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, list);
    EXPECT_EQ(frame(), cell) << "strip of the cell";

    const void* mirrored_list[4] = {&r[0], &r[2], &r[1], &r[3]};
    rastBufferClear(0, 0, 0xffff);
    rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, mirrored_list);
    EXPECT_EQ(frame(), mirrored) << "strip of the mirrored cell";
#endif
}

#if RIPLA_GEN == 3
// Gouraud-shaded so that a wrong vertex order or a shifted vertex shows.
TEST_F(RastDraw, StripsAndPolygonsEqualTheirTrianglesOneByOne) {
    Vert v[6] = {{50, 50}, {200, 40}, {60, 220}, {230, 200}, {80, 400}, {260, 390}};
    for (int i = 0; i < 6; ++i) v[i].r = float(40 * i), v[i].g = float(255 - 40 * i), v[i].b = 100;
    Record r[6];
    const void* list[6];
    for (int i = 0; i < 6; ++i) r[i] = to_record(v[i]), list[i] = &r[i];

    for (int32_t cull : {0, 1}) {
        rastCullMode(cull);
        rastBufferClear(0, 0, 0xffff);
        // Odd triangles swap their first two vertices, the order a strip uses so that every
        // triangle keeps the winding of the first.
        for (int i = 0; i + 2 < 6; ++i) {
            if (i % 2 == 0) draw(v[i], v[i + 1], v[i + 2]);
            else draw(v[i + 1], v[i], v[i + 2]);
        }
        std::vector<uint16_t> expected = frame();
        // A frame that is neither empty nor full keeps the comparison from passing on nothing
        // drawn.
        EXPECT_GT(count_pixels(expected, 0), 0);
        EXPECT_LT(count_pixels(expected, 0), 640 * 480);

        rastBufferClear(0, 0, 0xffff);
        rastDrawVertexArray(RAST_TRIANGLE_STRIP, 6, list);
        EXPECT_EQ(frame(), expected) << "strip, cull " << cull;
        rastBufferClear(0, 0, 0xffff);
        // The contiguous form takes the first record and the byte stride between records, in place
        // of a pointer list.
        rastDrawVertexArrayContiguous(RAST_TRIANGLE_STRIP, 6, &r[0], sizeof(Record));
        EXPECT_EQ(frame(), expected) << "contiguous strip, cull " << cull;
    }

    // A convex polygon is a fan about its first vertex.
    Vert p[5] = {{320, 100}, {500, 150}, {520, 300}, {400, 420}, {300, 300}};
    for (int i = 0; i < 5; ++i) p[i].r = float(50 * i), p[i].g = 255, p[i].b = float(200 - 40 * i);
    Record pr[5];
    const void* plist[5];
    for (int i = 0; i < 5; ++i) pr[i] = to_record(p[i]), plist[i] = &pr[i];
    rastCullMode(0);
    rastBufferClear(0, 0, 0xffff);
    // Fan about p[0]: (p0, p1, p2), (p0, p2, p3), (p0, p3, p4).
    for (int i = 1; i + 1 < 5; ++i) draw(p[0], p[i], p[i + 1]);
    std::vector<uint16_t> fan = frame();
    rastBufferClear(0, 0, 0xffff);
    rastDrawVertexArray(RAST_POLYGON, 5, plist);
    EXPECT_EQ(frame(), fan);
    rastBufferClear(0, 0, 0xffff);
    rastDrawVertexArrayContiguous(RAST_POLYGON, 5, &pr[0], sizeof(Record));
    EXPECT_EQ(frame(), fan);
}

// Covers a strip of two vertices, polygon counts of 0 and below, modes 0, 5 and 6, a null list, a
// null entry and a null base; the frame must stay black throughout.
TEST_F(RastDraw, ArraysWithTooFewVerticesOrAnUnknownModeDrawNothing) {
    Vert v[4] = {{0, 0}, {640, 0}, {0, 480}, {640, 480}};
    for (Vert& x : v) x.r = 255;
    Record r[4];
    const void* list[4];
    for (int i = 0; i < 4; ++i) r[i] = to_record(v[i]), list[i] = &r[i];
    const void* with_null[4] = {&r[0], &r[1], nullptr, &r[3]};
    rastDrawVertexArray(RAST_TRIANGLE_STRIP, 2, list);
    rastDrawVertexArray(RAST_POLYGON, 0, list);
    rastDrawVertexArray(RAST_POLYGON, -5, list);
    rastDrawVertexArray(5, 4, list);
    rastDrawVertexArray(0, 4, list);
    rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, nullptr);
    rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, with_null);
    rastDrawVertexArrayContiguous(RAST_TRIANGLE_STRIP, 2, &r[0], sizeof(Record));
    rastDrawVertexArrayContiguous(6, 4, &r[0], sizeof(Record));
    rastDrawVertexArrayContiguous(RAST_POLYGON, 4, nullptr, sizeof(Record));
    EXPECT_EQ(count_pixels(frame(), 0), 640 * 480);
}
#endif

// Each bad value goes in turn into b's x, y, oow and red, through both the triangle and the line
// path; the test passes as long as the process survives.
TEST_F(RastDraw, NonFiniteAndHugeVerticesNeverCrash) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 3e9f, -0.0f};
    for (float bad : values) {
        for (int field = 0; field < 4; ++field) {
            Vert a{100, 100}, b{300, 120}, c{120, 300};
            for (Vert* v : {&a, &b, &c}) v->r = v->g = v->b = 255, v->s0 = v->t0 = 10;
            float* target[4] = {&b.x, &b.y, &b.oow, &b.r};
            *target[field] = bad;
            draw(a, b, c);
            Record ra = to_record(a), rb = to_record(b);
            rastDrawLine(&ra, &rb);
        }
    }
    // A NaN position draws nothing at all.
    rastBufferClear(0, 0, 0xffff);
    Vert a{100, 100}, b{nan, 120}, c{120, 300};
    a.r = c.r = 255;
    draw(a, b, c);
    EXPECT_EQ(count_pixels(frame(), 0), 640 * 480);
    // Null vertex pointers must be ignored as well.
    rastDrawTriangle(nullptr, nullptr, nullptr);
    rastDrawLine(nullptr, nullptr);
}

// The check long runs rely on: any NaN or infinity a vertex gives stops the
// process, naming the values; finite vertices draw as always.
TEST(RastCheckFinite, ANonFiniteVertexValueStopsTheProcess) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The variable is set before the library starts and cleared after shutdown, so the check is on
    // only for this start. EXPECT_DEATH runs the lambda in a child process and matches the message
    // on its stderr.
    auto draw_with = [](float Vert::*field, float value, bool line) {
        setenv("RIPLA_RAST_CHECK_FINITE", "1", 1);
        start_library();
        open_display();
        declare_app_layout();
        Vert a{100, 100}, b{300, 120}, c{120, 300};
        b.*field = value;
        if (line) {
            Record ra = to_record(a), rb = to_record(b);
            rastDrawLine(&ra, &rb);
        } else {
            draw(a, b, c);
        }
        rastShutdown();
        unsetenv("RIPLA_RAST_CHECK_FINITE");
    };
    // NaN is tried through the triangle path and infinity through the line path, for a position,
    // 1/w, colour, alpha and texture field.
    for (float Vert::*field : {&Vert::x, &Vert::oow, &Vert::g, &Vert::a, &Vert::t0}) {
        EXPECT_DEATH(draw_with(field, nan, false), "non-finite vertex value");
        EXPECT_DEATH(draw_with(field, std::numeric_limits<float>::infinity(), true),
                     "non-finite vertex value");
    }
    // A huge but finite colour runs in this process and must not stop it.
    draw_with(&Vert::g, 1e30f, false);
}

TEST_F(RastDraw, LinesAreDrawn) {
    Vert a{10, 10}, b{200, 10};
    a.g = b.g = 255;
    Record ra = to_record(a), rb = to_record(b);
    rastDrawLine(&ra, &rb);
    // A green line from x 10 to 200 spans 190 columns, so more than 150 green pixels shows it was
    // drawn.
    EXPECT_GT(count_pixels(frame(), rgb565(0, 255, 0)), 150);
}

}  // namespace
}  // namespace rast_test
