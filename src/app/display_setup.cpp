/*
 * Readies a freshly opened display in a fixed order: viewport at the settings' screen size, render
 * state, fog, then the console.
 */
#include "app/display_setup.h"

#include "app/frame_text.h"
#include "console/console.h"
#include "device/render_state.h"
#include "geom/camera.h"
#include "geom/viewport.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

void set_up_display() {
    const ViewSettings& vs = view_settings;
    set_viewport(vs.near_plane, 0.0f, vs.screen_width, 0.0f, vs.screen_height, DEPTH_MIN,
                 DEPTH_MAX);
    set_render_state();
    // Coming after set_render_state, this call has the last word on fog.
    if (!vs.fog) rastFogMode(0);
    console_open(vs.screen_width, vs.screen_height, CONSOLE_COLUMNS, CONSOLE_ROWS,
                 STATISTICS_COLOUR);
}
