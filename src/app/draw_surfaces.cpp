#include "app/draw_surfaces.h"

#include "app/input_state.h"
#include "device/device_info.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"
#include "surface/surface.h"
#include "surface/waves.h"
#include "tess/tessellate_surface.h"
#include "texture/surface_textures.h"

int32_t draw_surfaces() {
    if (!view_settings.waves_paused)
        animate_waves();
    rastAlphaBlendFunction(4, 0, 0, 0);  // the drawn colour replaces the frame buffer's
    select_surface_textures(device_info.caches, texture_unit_count());
    int32_t drawn = 0;
    for (int32_t i = 0; i < surface_count; ++i) {
        // The gap filling of each surface leaves culling on behind it.
        if (view_settings.two_sided) rastCullMode(0);
        drawn += tessellate_surface(surfaces[i], 0.0f, 0.0f, SURFACE_TEXTURE_SPAN,
                                    SURFACE_TEXTURE_SPAN, input_state.selected_point);
    }
    return drawn;
}
