/*
 * Keeps the start view and computes it from the bounds of the loaded surfaces. frame_surfaces fits
 * start_view to the box around every finite control point and applies it, and restore_start_view
 * applies it again unchanged.
 */
#include "app/start_view.h"

#include <algorithm>
#include <cmath>

#include "settings/view_settings.h"
#include "surface/surface.h"

StartView start_view = SHIPPED_START_VIEW;

int32_t surface_set_bounds(Vector* low, Vector* high) {
    int32_t found = 0;
    Vector lo = {}, hi = {};
    for (int32_t s = 0; s < surface_count; ++s) {
        const Surface& surface = surfaces[s];
        // The count is widened to 64 bits so that a large grid's point count cannot overflow.
        const int64_t count = (int64_t)surface.columns * surface.rows;
        for (int64_t k = 0; k < count; ++k) {
            const ControlPoint& p = surface.control_points[k];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            // The first finite point sets both corners, so no fixed starting value is needed.
            if (!found) {
                lo = hi = {p.x, p.y, p.z, 0.0f};
                found = 1;
                continue;
            }
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 0.0f};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 0.0f};
        }
    }
    if (found) {
        *low = lo;
        *high = hi;
    }
    return found;
}

void frame_surfaces() {
    Vector low = {}, high = {};
    // With no finite point the box stays at zero, at the origin.
    surface_set_bounds(&low, &high);
    const ViewSettings& vs = view_settings;
    // An 800x600 screen gives 1.333; a zero height falls back to 1.
    const float aspect = vs.screen_height > 0.0f ? vs.screen_width / vs.screen_height : 1.0f;
    frame_box(&start_view, low, high, aspect);
    apply_start_view(start_view);
}

void restore_start_view() { apply_start_view(start_view); }
