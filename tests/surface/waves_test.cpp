#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"
#include "surface/random_draw.h"
#include "surface/surface.h"
#include "surface/waves.h"
#include "test_files.h"

namespace {

// Puts the virtual clock at the given millisecond.
void set_clock(uint32_t ms) {
    clock_start(true, ms);
    clock_on_present();
}

// The generator's next draws after seeding it with seed, each as a fraction of its
// range, 0 <= f < 1.
std::vector<double> uniform_draws(unsigned seed, int count) {
    random_seed(seed);
    std::vector<double> values;
    for (int k = 0; k < count; ++k) values.push_back(random_draw() / 32768.0);
    return values;
}

MeshFixture flat_mesh(int32_t columns, int32_t rows) {
    MeshFixture mesh = {columns, rows, {}};
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            mesh.xyz.insert(mesh.xyz.end(), {(float)j, (float)i, 0.25f});
    return mesh;
}

class Waves : public ::testing::Test {
protected:
    void SetUp() override {
        for (WaveSource& source : wave_sources) source = WaveSource{};  // as at program start
        view_settings.use_control_normals = 0;
    }
    void TearDown() override {
        release_surfaces();
        clock_start(false, 0);
    }
};

// The first step seeds all four sources, sixteen draws in the order column,
// row, duration, amplitude per source, each spread evenly over its range
// (column 0..columns, row 0..rows, 5 to 15 s, amplitude 0.5 to 1.5); also
// when the clock reads 0 or has run past 2^31 (an uptime clock), where the
// age of an unseeded source would not look expired.
TEST_F(Waves, FirstStepSeedsAllFour) {
    const int32_t columns = 22, rows = 19;
    for (uint32_t now : {0u, 20u, 123456u, 0x90000000u}) {
        SCOPED_TRACE(now);
        SetUp();
        install_surfaces({flat_mesh(columns, rows)});
        const std::vector<double> f = uniform_draws(now + 7, 17);
        random_seed(now + 7);
        set_clock(now);
        animate_waves();
        EXPECT_EQ(random_draw() / 32768.0, f[16]) << "exactly sixteen draws";
        for (int s = 0; s < WAVE_SOURCE_COUNT; ++s) {
            const WaveSource& source = wave_sources[s];
            const double* draw = &f[4 * s];
            // The draws are cut to 15 bits first: within 1 / 32767 of the range.
            EXPECT_NEAR(source.centre_column, draw[0] * columns, columns / 32767.0 + 1e-4);
            EXPECT_NEAR(source.centre_row, draw[1] * rows, rows / 32767.0 + 1e-4);
            EXPECT_EQ(source.start_time, (int32_t)now);
            EXPECT_NEAR(source.duration, 5000 + draw[2] * 10000, 1.5);
            EXPECT_GE(source.duration, 5000);
            EXPECT_LE(source.duration, 15000);
            EXPECT_NEAR(source.decay * source.duration, 2.0, 1e-6) << "the envelope falls to 0 in half a life";
            EXPECT_NEAR(source.amplitude, 0.5 + draw[3], 1e-4);
        }
        release_surfaces();
    }
}

// The first draws after a few seeds, as glibc's rand gives them scaled to
// 0..32767 (seed 0 counts as 1; a seed of 2^31 or more wraps to a negative start).
TEST(RandomDraw, GlibcSequenceOnEveryPlatform) {
    const struct {
        uint32_t seed;
        int32_t draws[6];
    } cases[] = {
        {0, {27531, 12923, 25660, 26163, 29872, 6473}},
        {1, {27531, 12923, 25660, 26163, 29872, 6473}},
        {7, {15954, 28441, 19418, 7035, 335, 16869}},
        {12345, {5845, 13096, 5459, 6950, 2029, 1774}},
        {4000000000u, {16954, 21060, 19929, 23758, 29854, 28697}},
    };
    for (const auto& c : cases) {
        random_seed(c.seed);
        for (int32_t value : c.draws) EXPECT_EQ(random_draw(), value) << "seed " << c.seed;
    }
}

TEST_F(Waves, EmptySetDoesNothing) {
    random_seed(5);
    const int first = random_draw();
    random_seed(5);
    set_clock(1000);
    animate_waves();
    EXPECT_EQ(random_draw(), first);
    EXPECT_EQ(wave_sources[0].duration, 0);
}

// Sources placed by hand: one at a grid point, the others out of reach.
void place_sources(uint32_t start, int32_t duration, float column, float row) {
    for (WaveSource& source : wave_sources)
        source = {1e6f, 1e6f, 1.0f, (int32_t)start, duration, 1.0f / (duration * 0.5f)};
    wave_sources[0].centre_column = column;
    wave_sources[0].centre_row = row;
    wave_sources[0].amplitude = 1.25f;
}

// A clock reading where the phase is 0: it turns one degree every 8 ms,
// once every 2880 ms.
constexpr uint32_t TURN_START = 2880 * 20;

// At a source's centre the height is minus its amplitude times the cosine of
// the phase times the life envelope: 0 at birth and death, 1 at mid-life,
// rising and falling in straight lines (1 - (d >> 1) * 2 / d at birth).
TEST_F(Waves, CentreAndEnvelope) {
    struct Case {
        int32_t duration;
        int32_t age;
        float envelope;
    };
    const std::vector<Case> cases = {
        {10000, 5000, 1.0f},          // mid-life
        {10000, 0, 0.0f},             // birth, even duration
        {10001, 0, 1.0f / 10001},     // birth, odd duration
        {10000, 10000, 0.0f},         // last moment of life
        {10000, 2500, 0.5f},          // half-way up
        {10000, 7500, 0.5f},          // half-way down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " / " << c.age);
        install_surfaces({flat_mesh(10, 8)});
        place_sources(TURN_START - (uint32_t)c.age, c.duration, 3.0f, 2.0f);
        set_clock(TURN_START);
        animate_waves();
        EXPECT_EQ(wave_sources[0].start_time, (int32_t)(TURN_START - c.age)) << "not re-seeded";
        EXPECT_NEAR(surfaces[0].control_points[2 * 10 + 3].z, -1.25f * c.envelope, 2e-6f);
        release_surfaces();
    }
}

// The phase in degrees is the clock over 8 ms, modulo 360; the centre of a
// source at mid-life reads -1.25 cos(phase).
TEST_F(Waves, PhaseTurnsOnceEvery2880Ms) {
    struct Case {
        uint32_t ms;  // into the turn
        float height;
    };
    const Case cases[] = {
        {0, -1.25f},
        {7, -1.25f},             // still the first tick
        {240, -1.0825318f},      // 30 degrees
        {720, 0.0f},             // 90
        {1440, 1.25f},           // 180
        {2160, 0.0f},            // 270
        {2880, -1.25f},          // a whole turn
        {2880 + 480, -0.625f},   // 60 degrees into the next turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        install_surfaces({flat_mesh(10, 8)});
        const uint32_t now = TURN_START + c.ms;
        place_sources(now - 5000, 10000, 3.0f, 2.0f);
        set_clock(now);
        animate_waves();
        EXPECT_NEAR(surfaces[0].control_points[2 * 10 + 3].z, c.height, 2e-5f);
        release_surfaces();
    }
}

// Around a source the height is -A cos(10 pi rho) (1 - rho)^2 at phase 0 and
// mid-life, rho being the distance over the reach, half the grid's diagonal.
TEST_F(Waves, RipplesAroundTheCentre) {
    install_surfaces({flat_mesh(10, 8)});
    place_sources(TURN_START - 5000, 10000, 3.0f, 2.0f);
    set_clock(TURN_START);
    animate_waves();
    const double reach = std::sqrt(41.0);
    const double pi = 3.14159265358979;
    for (int32_t k : {2 * 10 + 4, 3 * 10 + 4, 2 * 10 + 6, 6 * 10 + 7}) {
        const double dx = k % 10 - 3.0, dy = k / 10 - 2.0;
        const double rho = std::sqrt(dx * dx + dy * dy) / reach;
        const double expected = -1.25 * std::cos(10 * pi * rho) * (1 - rho) * (1 - rho);
        EXPECT_NEAR(surfaces[0].control_points[k].z, expected, 1e-4) << "point " << k;
    }
}

// The phase turns once every 2.88 s; on a clock that has run for weeks the
// field is the same as at the same point of a turn early on, bit for bit.
TEST_F(Waves, PhaseKeepsItsPrecisionOnAnOldClock) {
    const uint32_t early = 45000;
    const uint32_t late = early + 2880u * 1300000u;  // about 43 days later
    std::vector<float> heights[2];
    int n = 0;
    for (uint32_t now : {early, late}) {
        install_surfaces({flat_mesh(10, 8)});
        place_sources(now - 5000, 10000, 3.0f, 2.0f);
        wave_sources[1].centre_column = 7.5f;
        wave_sources[1].centre_row = 5.25f;
        set_clock(now);
        animate_waves();
        for (int32_t k = 0; k < 80; ++k) heights[n].push_back(surfaces[0].control_points[k].z);
        release_surfaces();
        ++n;
    }
    EXPECT_EQ(heights[0], heights[1]);
}

// The reach is half the grid's diagonal: for 10 x 8, sqrt(5^2 + 4^2).
// Points at that distance or beyond get nothing; x, y and w never change,
// and only the first surface moves.
TEST_F(Waves, ReachAndWhatMoves) {
    install_surfaces({flat_mesh(10, 8), flat_mesh(4, 4)});
    place_sources(1000, 10000, 0.0f, 0.0f);
    set_clock(6000);
    animate_waves();
    const ControlPoint* p = surfaces[0].control_points;
    // (1 / R2) x R2 may round just below 1, leaving a falloff near 1e-14.
    EXPECT_NEAR(p[4 * 10 + 5].z, 0.0f, 1e-12f) << "at the rim, distance sqrt(41)";
    EXPECT_EQ(p[4 * 10 + 6].z, 0.0f) << "beyond the rim";
    EXPECT_EQ(p[7 * 10 + 9].z, 0.0f) << "far corner";
    EXPECT_NE(p[1 * 10 + 1].z, 0.0f) << "inside";
    for (int32_t k = 0; k < 80; ++k) {
        EXPECT_EQ(p[k].x, (float)(k % 10));
        EXPECT_EQ(p[k].y, (float)(k / 10));
        EXPECT_EQ(p[k].w, 1.0f);
    }
    for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(surfaces[1].control_points[k].z, 0.25f);
}

// Control normals follow the moved heights only when they are in use.
TEST_F(Waves, NormalsFollowWhenInUse) {
    for (int32_t in_use : {0, 1}) {
        install_surfaces({flat_mesh(10, 8)});
        view_settings.use_control_normals = in_use;
        place_sources(1000, 10000, 4.0f, 3.0f);
        set_clock(6000);
        animate_waves();
        EXPECT_EQ(surfaces[0].control_normals[2 * 10 + 3].z == 1.0f, in_use == 0) << in_use;
        release_surfaces();
    }
}

// A pause outlives every source (at most 15 s): the first step after it
// re-seeds all four before any height is computed. A shorter one re-seeds none.
TEST_F(Waves, ReseedAfterPause) {
    install_surfaces({flat_mesh(22, 19)});
    random_seed(99);
    set_clock(5000);
    animate_waves();
    random_seed(42);
    const int next = random_draw();
    random_seed(42);
    set_clock(5000 + 4999);
    animate_waves();
    EXPECT_EQ(random_draw(), next) << "no source expired";
    for (const WaveSource& source : wave_sources) EXPECT_EQ(source.start_time, 5000);

    const std::vector<double> f = uniform_draws(42, 16);
    random_seed(42);
    const uint32_t resumed = 5000 + 15001;
    set_clock(resumed);
    animate_waves();
    for (int s = 0; s < WAVE_SOURCE_COUNT; ++s) {
        EXPECT_EQ(wave_sources[s].start_time, (int32_t)resumed);
        EXPECT_NEAR(wave_sources[s].amplitude, 0.5 + f[4 * s + 3], 1e-4);
    }
}

}  // namespace
