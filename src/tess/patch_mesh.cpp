/*
 * Draws one patch's cells from patch_grid, which a tessellator has just filled. Cells wholly
 * inside the view go straight to the rasteriser as two triangles. Other cells are split into
 * triangles that emit_triangle rejects, draws or clips one at a time.
 */
#include "tess/patch_mesh.h"

#include "app/view_settings.h"
#include "geom/clip.h"
#include "platform/rast/rast.h"
#include "tess/patch.h"
#include "tess/patch_grid.h"

// One triangle of a cell that is not wholly inside: dropped when all three
// vertices lie beyond one plane, drawn straight when inside, else clipped.
static int32_t emit_triangle(const ScreenVertex& a, const ScreenVertex& b,
                             const ScreenVertex& c, bool wireframe) {
    // A clip-plane bit set in all three vertices means the triangle is wholly outside that plane.
    if (a.outcode & b.outcode & c.outcode)
        return 0;
    if ((a.outcode | b.outcode | c.outcode) == 0) {
        if (wireframe) {
            rastDrawLine(&a, &b);
            rastDrawLine(&b, &c);
            rastDrawLine(&c, &a);
        } else {
            rastDrawTriangle(&a, &b, &c);
        }
        return 1;
    }
    // Clipped outlines still count as one triangle.
    if (wireframe) {
        draw_clipped_line(a, b);
        draw_clipped_line(b, c);
        draw_clipped_line(c, a);
        return 1;
    }
    return draw_clipped_triangle(a, b, c);
}

int32_t emit_patch_mesh(const Patch& patch) {
    const int32_t n = patch.subdivisions;
    const int32_t row = n + 1;
    const bool wireframe = view_settings.wireframe != 0;
    int32_t count = 0;
    // With n of 0 neither loop runs and 0 is returned.
    for (int32_t i = 0; i < n; ++i) {
        const ScreenVertex* grid_i = patch_grid + i * row;
        for (int32_t j = 0; j < n; ++j) {
            // The corners are a = (i, j), b = (i, j + 1), c = (i + 1, j) and d = (i + 1, j + 1).
            const ScreenVertex& a = grid_i[j];
            const ScreenVertex& b = grid_i[j + 1];
            const ScreenVertex& c = grid_i[j + row];
            const ScreenVertex& d = grid_i[j + row + 1];
            if ((a.outcode | b.outcode | c.outcode | d.outcode) == 0) {
                // Five lines rather than six, because both triangles share the diagonal a-d.
                if (wireframe) {
                    rastDrawLine(&a, &b);
                    rastDrawLine(&b, &d);
                    rastDrawLine(&d, &a);
                    rastDrawLine(&d, &c);
                    rastDrawLine(&c, &a);
                } else {
#if RIPLA_GEN == 2
                    // This build splits along a-d, like the partly outside path; the strip in the
                    // other build splits along b-c.
                    rastDrawTriangle(&a, &b, &d);
                    rastDrawTriangle(&a, &d, &c);
#else
                    // Triangles (A, B, C) and (B, C, D): split along B-C.
                    const void* const strip[4] = {&a, &b, &c, &d};
                    rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, strip);
#endif
                }
                count += 2;
                continue;
            }
            // A partly outside cell is split along a-d, and clipping or rejection can make its
            // count differ from 2.
            count += emit_triangle(a, b, d, wireframe);
            count += emit_triangle(a, d, c, wireframe);
        }
    }
    return count;
}
