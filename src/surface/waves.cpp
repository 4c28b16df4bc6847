#include "surface/waves.h"

#include <cmath>

#include "geom/vector.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"
#include "surface/control_normals.h"
#include "surface/random_draw.h"
#include "surface/surface.h"

WaveSource wave_sources[WAVE_SOURCE_COUNT];

namespace {

constexpr float RANDOM_SCALE = 3.0518509e-05f;       // 1 / 32767
constexpr float AMPLITUDE_STEP = 0.0030518509f;      // 100 / 32767
constexpr float PHASE_PER_TICK = 0.0174533f;         // one degree per 8 ms
constexpr uint32_t TICKS_PER_TURN = 360;
constexpr float SPATIAL_FREQUENCY = 31.41594f;       // radians per unit of rho

void seed(WaveSource& source, const Surface& surface, uint32_t now) {
    // The draws stay in this order: column, row, duration, amplitude.
    // The products are taken in 64 bits so no mesh size can overflow them.
    source.centre_column = (float)((int64_t)random_draw() * surface.columns) * RANDOM_SCALE;
    source.centre_row = (float)((int64_t)random_draw() * surface.rows) * RANDOM_SCALE;
    source.start_time = (int32_t)now;
    source.duration = 5000 + (int32_t)((float)(random_draw() * 10000) * RANDOM_SCALE);
    source.decay = 1.0f / ((float)source.duration * 0.5f);
    source.amplitude = (50.0f + (float)random_draw() * AMPLITUDE_STEP) * 0.01f;
}

// Milliseconds since the source was seeded; the clock wraps.
int32_t age_of(const WaveSource& source, uint32_t now) {
    return (int32_t)(now - (uint32_t)source.start_time);
}

}  // namespace

void animate_waves() {
    if (surface_count <= 0) return;
    Surface& surface = surfaces[0];
    if (surface.columns < MIN_MESH_SIZE || surface.rows < MIN_MESH_SIZE) return;

    const uint32_t now = os_time_ms();
    for (WaveSource& source : wave_sources) {
        // A source that never lived (duration 0) is seeded whatever the
        // clock reads: at 0, or past 2^31 where the age would look negative.
        if (source.duration == 0 || age_of(source, now) > source.duration)
            seed(source, surface, now);
    }

    // Whole turns are dropped before the phase goes to a float, so it keeps
    // its precision however long the clock has run.
    const uint32_t ticks = (os_time_ms() >> 3) % TICKS_PER_TURN;
    const float phase = (float)ticks * PHASE_PER_TICK;

    const int64_t half_columns = surface.columns >> 1;
    const int64_t half_rows = surface.rows >> 1;
    const float reach_squared = (float)(half_columns * half_columns + half_rows * half_rows);
    const float inverse_reach_squared = 1.0f / reach_squared;

    // The envelope of each source: 0 at birth and death, 1 at mid-life.
    float envelope[WAVE_SOURCE_COUNT];
    for (int32_t s = 0; s < WAVE_SOURCE_COUNT; ++s) {
        const WaveSource& source = wave_sources[s];
        const int64_t from_middle = (int64_t)age_of(source, now) - (source.duration >> 1);
        const int64_t u = from_middle < 0 ? -from_middle : from_middle;
        envelope[s] = 1.0f - (float)u * source.decay;
    }

    ControlPoint* point = surface.control_points;
    for (int32_t i = 0; i < surface.rows; ++i) {
        for (int32_t j = 0; j < surface.columns; ++j, ++point) {
            float z = 0.0f;
            for (int32_t s = 0; s < WAVE_SOURCE_COUNT; ++s) {
                const WaveSource& source = wave_sources[s];
                const float dx = (float)j - source.centre_column;
                const float dy = (float)i - source.centre_row;
                const float d2 = dx * dx + dy * dy;
                if (!(d2 <= reach_squared)) continue;
                const float rho = square_root(inverse_reach_squared * d2);
                const float wave = cosine_of(SPATIAL_FREQUENCY * rho - phase);
                const float falloff = (1.0f - rho) * (1.0f - rho);
                z = z - source.amplitude * wave * falloff * envelope[s];
            }
            point->z = z;
        }
    }

    if (view_settings.use_control_normals) compute_control_normals(surface);
}
