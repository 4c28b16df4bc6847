#include "tess/tessellate_surface.h"

#include <cstddef>
#include <cstdint>

#include "geom/camera.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"
#include "surface/patch.h"
#include "surface/surface.h"
#include "tess/control_point_crosses.h"
#include "tess/edge_links.h"
#include "tess/gap_fill.h"
#include "tess/tessellate_direct.h"
#include "tess/tessellate_forward.h"

// Culling planes through the eye: 50 degrees below and above, 40 degrees
// right and left of the viewing direction (rotations, radians).
constexpr float LOWER_PLANE_ANGLE = -0.8726650f;
constexpr float UPPER_PLANE_ANGLE = -2.2689290f;
constexpr float RIGHT_PLANE_ANGLE = 2.4434619f;
constexpr float LEFT_PLANE_ANGLE = 0.6981320f;

static void set_surface_combine() {
    const ViewSettings& vs = view_settings;
    if (vs.environment_map) {
        rastTexCombine(1, 1, 0, 1, 0, 0, 0);  // unit 1: its own texel, the environment
        rastTexCombine(0, 7, 2, 1, 8, 0, 0);  // unit 0: blend by the upstream alpha
#if RIPLA_GEN == 2
        rastHints(RAST_HINT_STWHINT, RAST_HINT_UNIT1_OWN_ST);
#else
        rastVertexLayout(RAST_PARAM_ST1, (int32_t)offsetof(ScreenVertex, s1), 1);
#endif
    } else {
        rastTexCombine(0, 1, 0, 1, 0, 0, 0);  // unit 0: its own texel
#if RIPLA_GEN == 2
        rastHints(RAST_HINT_STWHINT, 0);
#else
        rastVertexLayout(RAST_PARAM_ST1, 0, 0);
#endif
    }
    // Texture times vertex colour, plus the vertex alpha (the highlight).
    rastColorCombine(vs.specular ? 5 : 3, 1, 0, 1, 0);
    rastAlphaCombine(1, 0, 0, 2, 0);
    rastAlphaBlendFunction(4, 0, 0, 0);
}

void patch_layout(int32_t* patch_columns, int32_t* patch_rows, const Surface& surface) {
    int32_t c, r;
    if (view_settings.bspline) {
        c = surface.columns - 3;
        r = surface.rows - 3;
    } else {
        c = (surface.columns - 1) / 3;
        r = (surface.rows - 1) / 3;
    }
    if (c <= 0 || r <= 0 || !surface.patches)
        c = r = 0;
    *patch_columns = c;
    *patch_rows = r;
}

int32_t patch_subdivisions(float squared_distance) {
    const ViewSettings& vs = view_settings;
    float level;
    if (vs.dynamic_lod) {
        // The eye on the corner average (distance 0, or so close that the
        // reciprocal overflows) is as near as a patch can be: the finest
        // level. Clamping before the conversion keeps huge values from
        // wrapping to the coarsest.
        const float factor = vs.bspline ? LOD_FACTOR_BSPLINE : LOD_FACTOR_BEZIER;
        level = squared_distance > 0.0f ? fast_inverse_sqrt(squared_distance) * factor
                                        : (float)MAX_SUBDIVISIONS;
    } else {
        level = (float)vs.subdivision_level;
        if (!vs.bspline)
            level *= (float)BEZIER_LEVEL_FACTOR;
    }
    // The comparisons also catch NaN (finest) and keep every level a valid
    // grid size whatever the settings hold.
    if (!(level < (float)MAX_SUBDIVISIONS))
        return MAX_SUBDIVISIONS;
    if (level < 1.0f)
        return 1;
    return (int32_t)level;
}

static bool outside_plane(const Vector& plane, const Vector (&corners)[4]) {
    return vector_dot(plane, corners[0]) < 0.0f && vector_dot(plane, corners[1]) < 0.0f &&
           vector_dot(plane, corners[2]) < 0.0f && vector_dot(plane, corners[3]) < 0.0f;
}

// All four corners (relative to the eye) behind one of the planes, tried in
// order; a dot product of zero counts as inside.
static bool culled(const Vector (&planes)[4], const Vector (&corners)[4]) {
    return outside_plane(planes[0], corners) || outside_plane(planes[1], corners) ||
           outside_plane(planes[2], corners) || outside_plane(planes[3], corners);
}

// Squared distance from the eye to the average of the four corners.
static float squared_distance_to_centre(const ControlPoint* const (&corner)[4], const Vector& eye) {
    auto average = [&](float ControlPoint::*f) {
        return (corner[0]->*f + corner[1]->*f + corner[2]->*f + corner[3]->*f) * 0.25f;
    };
    const float dx = average(&ControlPoint::x) - eye.x;
    const float dy = average(&ControlPoint::y) - eye.y;
    const float dz = average(&ControlPoint::z) - eye.z;
    return dx * dx + dy * dy + dz * dz;
}

// The surface's index in the set, or -1 for one drawn from elsewhere.
static int32_t index_in_set(const Surface& surface) {
    const uintptr_t at = (uintptr_t)&surface;
    const uintptr_t first = (uintptr_t)surfaces;
    if (surface_count <= 0 || at < first || at >= first + (uintptr_t)surface_count * sizeof(Surface))
        return -1;
    return (int32_t)((at - first) / sizeof(Surface));
}

int32_t tessellate_surface(Surface& surface, float s_min, float t_min, float s_max, float t_max,
                           const ControlPoint* selected_point) {
    const ViewSettings& vs = view_settings;
    set_surface_combine();

    Vector planes[4];
    vector_rotate_about_axis(planes[0], camera.up, LOWER_PLANE_ANGLE, camera.right);
    vector_rotate_about_axis(planes[1], camera.up, UPPER_PLANE_ANGLE, camera.right);
    vector_rotate_about_axis(planes[2], camera.right, RIGHT_PLANE_ANGLE, camera.up);
    vector_rotate_about_axis(planes[3], camera.right, LEFT_PLANE_ANGLE, camera.up);

    const Vector eye = {camera.position.x / vs.world_scale.x, camera.position.y / vs.world_scale.y,
                        camera.position.z / vs.world_scale.z, 0.0f};

    int32_t patch_columns, patch_rows;
    patch_layout(&patch_columns, &patch_rows, surface);
    const int32_t spacing = vs.bspline ? 1 : 3;  // control intervals between patch starts

    int32_t drawn = 0;
    if (patch_columns > 0) {
        const float s_step = (s_max - s_min) / (float)patch_columns;
        const float t_step = (t_max - t_min) / (float)patch_rows;
        const ControlPoint* mesh = surface.control_points;
        const int32_t stride = surface.columns;
        Patch* patch = surface.patches;
        float t_start = t_min;
        for (int32_t m = 0; m < patch_rows; ++m) {
            float s_start = s_min;
            for (int32_t k = 0; k < patch_columns; ++k, ++patch) {
                patch->last_column = k * spacing + 3;
                patch->last_row = m * spacing + 3;
                patch->subdivisions = 0;

                const int32_t first = (patch->last_row - 3) * stride + patch->last_column - 3;
                const int32_t last = patch->last_row * stride + patch->last_column - 3;
                const ControlPoint* corner[4] = {mesh + first, mesh + first + 3, mesh + last,
                                                 mesh + last + 3};
                Vector to_corner[4];
                for (int32_t c = 0; c < 4; ++c)
                    to_corner[c] = {corner[c]->x - eye.x, corner[c]->y - eye.y,
                                    corner[c]->z - eye.z, 0.0f};
                if (culled(planes, to_corner)) {
                    s_start += s_step;
                    continue;
                }
                patch->subdivisions = patch_subdivisions(
                    vs.dynamic_lod ? squared_distance_to_centre(corner, eye) : 0.0f);

                const float s_end = s_start + s_step;
                const float t_end = t_start + t_step;
                drawn += vs.forward_differencing
                             ? tessellate_patch_forward(*patch, s_start, t_start, s_end, t_end)
                             : tessellate_patch_direct(*patch, s_start, t_start, s_end, t_end);
                s_start += s_step;
            }
            t_start += t_step;
        }
        drawn += fill_patch_gaps(surface.patches, patch_columns, patch_rows);
    }
    // Every surface counts in the pass, drawn or not: the links read which
    // surfaces before this one have this frame's edges.
    drawn += fill_linked_gaps(index_in_set(surface));
    draw_control_point_crosses(surface, selected_point);
    return drawn;
}
