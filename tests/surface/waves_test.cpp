#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/view_settings.h"
#include "platform/os/clock.h"
#include "platform/os/os.h"
#include "surface/surface.h"
#include "surface/waves.h"
#include "test_files.h"

namespace {

// Puts the virtual clock at the given millisecond.
void set_clock(uint32_t ms) {
    clock_start(true, ms);
    clock_on_present();
}

// The sequence of the C generator after srand(seed), scaled to 0..32767.
std::vector<int32_t> random_sequence(unsigned seed, int count) {
    std::srand(seed);
    std::vector<int32_t> values;
    for (int k = 0; k < count; ++k)
        values.push_back((int32_t)((int64_t)std::rand() * 32768 / ((int64_t)RAND_MAX + 1)));
    return values;
}

MeshSpec flat_mesh(int32_t columns, int32_t rows) {
    MeshSpec mesh = {columns, rows, {}};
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
// row, duration, amplitude per source; also when the clock reads 0 or has
// run past 2^31 (an uptime clock), where the age of an unseeded source would
// not look expired.
TEST_F(Waves, FirstStepSeedsAllFour) {
    const int32_t columns = 22, rows = 19;
    for (uint32_t now : {0u, 20u, 123456u, 0x90000000u}) {
        SCOPED_TRACE(now);
        SetUp();
        install_surfaces({flat_mesh(columns, rows)});
        const std::vector<int32_t> r = random_sequence(now + 7, 17);
        std::srand(now + 7);
        set_clock(now);
        animate_waves();
        EXPECT_EQ((int32_t)((int64_t)std::rand() * 32768 / ((int64_t)RAND_MAX + 1)), r[16])
            << "exactly sixteen draws";
        for (int s = 0; s < WAVE_SOURCE_COUNT; ++s) {
            const WaveSource& source = wave_sources[s];
            const int32_t* draw = &r[4 * s];
            EXPECT_NEAR(source.centre_column, draw[0] * columns / 32767.0, 1e-4);
            EXPECT_NEAR(source.centre_row, draw[1] * rows / 32767.0, 1e-4);
            EXPECT_EQ(source.start_time, (int32_t)now);
            EXPECT_NEAR(source.duration, 5000 + draw[2] * 10000 / 32767.0, 1.0);
            EXPECT_GE(source.duration, 5000);
            EXPECT_LE(source.duration, 15000);
            EXPECT_FLOAT_EQ(source.decay, 1.0f / (source.duration * 0.5f));
            EXPECT_NEAR(source.amplitude, 0.5 + draw[3] / 32767.0, 1e-6);
        }
        release_surfaces();
    }
}

TEST_F(Waves, EmptySetDoesNothing) {
    std::srand(5);
    const int first = std::rand();
    std::srand(5);
    set_clock(1000);
    animate_waves();
    EXPECT_EQ(std::rand(), first);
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

float phase_at(uint32_t now) {
    return (float)((now >> 3) % 360) * 0.0174533f;
}

// The height at a source's centre is minus its amplitude times cos(-phase)
// times the life envelope: 1 at mid-life, 1 - (d >> 1) * 2 / d at birth.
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
    const uint32_t start = 40000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " / " << c.age);
        install_surfaces({flat_mesh(10, 8)});
        place_sources(start, c.duration, 3.0f, 2.0f);
        const uint32_t now = start + (uint32_t)c.age;
        set_clock(now);
        animate_waves();
        EXPECT_EQ(wave_sources[0].start_time, (int32_t)start) << "not re-seeded";
        const float expected = -1.25f * std::cos(-phase_at(now)) * c.envelope;
        EXPECT_NEAR(surfaces[0].control_points[2 * 10 + 3].z, expected, 2e-6f);
        release_surfaces();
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
    std::srand(99);
    set_clock(5000);
    animate_waves();
    std::srand(42);
    const int next = std::rand();
    std::srand(42);
    set_clock(5000 + 4999);
    animate_waves();
    EXPECT_EQ(std::rand(), next) << "no source expired";
    for (const WaveSource& source : wave_sources) EXPECT_EQ(source.start_time, 5000);

    std::srand(42);
    const std::vector<int32_t> r = random_sequence(42, 16);
    std::srand(42);
    const uint32_t resumed = 5000 + 15001;
    set_clock(resumed);
    animate_waves();
    for (int s = 0; s < WAVE_SOURCE_COUNT; ++s) {
        EXPECT_EQ(wave_sources[s].start_time, (int32_t)resumed);
        EXPECT_NEAR(wave_sources[s].amplitude, 0.5 + r[4 * s + 3] / 32767.0, 1e-6);
    }
}

}  // namespace
