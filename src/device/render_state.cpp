#include "device/render_state.h"

#include <cmath>
#include <cstddef>

#include "device/device_info.h"
#include "geom/screen_vertex.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

// Entries up to this one are clear; the fog then rises over seven entries
// (a step of 1/7 each, raised to the power 1.6) to full at entry 47.
constexpr int32_t FOG_START_INDEX = 40;
constexpr float FOG_RAMP_STEP = 1.0f / 7.0f;  // 0.14285715 in single precision
constexpr float FOG_EXPONENT = 1.6f;

void build_fog_table(uint8_t table[RAST_FOG_TABLE_SIZE]) {
    for (int32_t i = 0; i < RAST_FOG_TABLE_SIZE; ++i) {
        if (i <= FOG_START_INDEX) {
            table[i] = 0;
            continue;
        }
        // The power is taken in double of the single-precision step and
        // exponent, so entries 41 to 46 are 11, 34, 65, 104, 148, 199.
        const double base = (double)(i - FOG_START_INDEX) * (double)FOG_RAMP_STEP;
        const double value = 255.0 * std::pow(base, (double)FOG_EXPONENT);
        table[i] = value >= 255.0 ? 255 : (uint8_t)value;
    }
}

static void set_texture_unit_state(int32_t unit) {
    rastTexFilterMode(unit, 1, 1);     // bilinear for minification and magnification
    rastTexLodBiasValue(unit, 0.5f);
    rastTexMipMapMode(unit, 1, 0);     // nearest mip level, no blending between levels
    rastTexClampMode(unit, 0, 0);      // wrap in s and t
}

void set_render_state() {
    set_texture_unit_state(0);
    if (texture_unit_count() >= 2) set_texture_unit_state(1);
    rastAlphaTestReferenceValue(255);
    rastCullMode(1);
    rastDepthBufferMode(2);            // w-buffer in the auxiliary buffer
    rastDepthBufferFunction(3);        // less or equal
    rastDepthMask(1);
    rastAlphaTestFunction(7);          // always
    rastClipWindow(0, 0, (int32_t)view_settings.screen_width,
                   (int32_t)view_settings.screen_height);
#if RIPLA_GEN == 3
    declare_screen_vertex_layout();
#endif
    uint8_t fog_table[RAST_FOG_TABLE_SIZE];
    build_fog_table(fog_table);
    rastFogColorValue(0);
    rastFogMode(2);                    // fog from the table
    rastFogTable(fog_table);
}
