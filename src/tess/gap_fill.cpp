/*
 * Closes cracks between neighbouring drawn patches whose subdivisions differ, using the boundary
 * vertices kept in each Patch. fill_patch_gaps walks the layout and, for each such neighbour,
 * hands both boundaries to fill_crack_between. That function joins them into one closed polygon,
 * which fill_gap_polygon splits into triangles for fill_triangle to accept, reject or clip by
 * outcode. Crack drawing must sit between begin_gap_fill and end_gap_fill, which fill_patch_gaps
 * calls around its own loop.
 */
#include "tess/gap_fill.h"

#include <cassert>

#include "geom/clip.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

static int32_t fill_triangle(const ScreenVertex* a, const ScreenVertex* b,
                             const ScreenVertex* c) {
    if ((a->outcode | b->outcode | c->outcode) == 0) {
        rastDrawTriangle(a, b, c);
        return 1;
    }
    // A plane bit set in all three outcodes puts the triangle wholly outside that plane.
    if (a->outcode & b->outcode & c->outcode)
        return 0;
    // The triangle straddles a plane, so the count is whatever the clipper reports.
    return draw_clipped_triangle(*a, *b, *c);
}

int32_t fill_gap_polygon(int32_t count, const ScreenVertex* const* list) {
    if (count < 3)
        return 0;
    int32_t drawn = 0;
    // An even count leaves one vertex the zig-zag never reaches, and the middle triangle covers
    // it. For count 6 this gives (3, 2, 4), (0, 1, 5), (1, 5, 2) and (5, 2, 4): four triangles,
    // count - 2.
    if (count % 2 == 0) {
        const int32_t mid = count / 2;
        drawn += fill_triangle(list[mid], list[mid - 1], list[mid + 1]);
    }
    drawn += fill_triangle(list[0], list[1], list[count - 1]);
    int32_t f = 2;
    int32_t b = count - 2;
    const ScreenVertex* pf = list[1];
    const ScreenVertex* pb = list[count - 1];
    // Each pass adds two triangles and moves both fronts one vertex inward. Count 5 runs once,
    // adding (1, 4, 2) and (4, 2, 3) after (0, 1, 4).
    for (int32_t k = (count + 1) / 2 - 2; k > 0; --k) {
        drawn += fill_triangle(pf, pb, list[f]);
        drawn += fill_triangle(pb, list[f], list[b]);
        pf = list[f];
        pb = list[b];
        ++f;
        --b;
    }
    return drawn;
}

// first[0..first_n] along the shared boundary, then second's inner vertices
// from first's far end back: both of second's ends coincide with first's.
int32_t fill_crack_between(const ScreenVertex* first, int32_t first_n, const ScreenVertex* second,
                           int32_t second_n, int32_t second_reversed) {
    const ScreenVertex* list[GAP_POLYGON_MAX + 1];  // + 1: room even for equal sides
    assert(first_n >= 1 && first_n <= MAX_SUBDIVISIONS && second_n >= 1 && second_n <= MAX_SUBDIVISIONS);
    int32_t count = 0;
    for (int32_t k = 0; k <= first_n; ++k)
        list[count++] = &first[k];
    // When reversed, second[0] lies on first's far end, so the inner vertices run upward;
    // otherwise second[second_n] does. For first_n 2 and second_n 4 the list is first[0..2],
    // second[3], second[2], second[1]: six vertices.
    if (second_reversed) {
        for (int32_t k = 1; k <= second_n - 1; ++k)
            list[count++] = &second[k];
    } else {
        for (int32_t k = second_n - 1; k >= 1; --k)
            list[count++] = &second[k];
    }
    return fill_gap_polygon(count, list);
}

void begin_gap_fill() {
    // With culling off, crack triangles show whatever way their vertex order winds.
    rastCullMode(0);
    if (view_settings.gap_fill_mode == 2) {
        rastColorCombine(1, 0, 1, 2, 0);  // the constant colour only
        rastConstantColorValue(GAP_FILL_COLOR);
    }
}

void end_gap_fill() {
    // Sets mode 1 whatever mode was in force before begin_gap_fill.
    rastCullMode(1);
}

// q is a neighbour worth filling against p: drawn, and finer or coarser.
static bool differs(const Patch& q, int32_t n) {
    return q.subdivisions != 0 && q.subdivisions != n;
}

int32_t fill_patch_gaps(const Patch* patches, int32_t patch_columns, int32_t patch_rows) {
    const ViewSettings& vs = view_settings;
    if (!vs.dynamic_lod || vs.gap_fill_mode == 0)
        return 0;
    begin_gap_fill();
    int32_t drawn = 0;
    for (int32_t row = 0; row < patch_rows; ++row) {
        for (int32_t column = 0; column < patch_columns; ++column) {
            const Patch& p = patches[row * patch_columns + column];
            const int32_t n = p.subdivisions;
            // A patch with 0 subdivisions was not drawn, so it has no crack to fill.
            if (n == 0)
                continue;
            if (column > 0) {
                // The layout is row-major: side neighbours are one record away, and those above
                // and below are patch_columns away. The bounds tests keep (&p)[...] inside the
                // array.
                const Patch& q = (&p)[-1];
                if (differs(q, n))
                    drawn += fill_crack_between(q.edge_u1, q.subdivisions, p.edge_u0, n, 0);
            }
            if (column < patch_columns - 1) {
                const Patch& q = (&p)[1];
                if (differs(q, n))
                    drawn += fill_crack_between(p.edge_u1, n, q.edge_u0, q.subdivisions, 0);
            }
            if (row > 0) {
                const Patch& q = (&p)[-patch_columns];
                if (differs(q, n))
                    drawn += fill_crack_between(q.edge_v1, q.subdivisions, p.edge_v0, n, 0);
            }
            if (row < patch_rows - 1) {
                const Patch& q = (&p)[patch_columns];
                if (differs(q, n))
                    drawn += fill_crack_between(p.edge_v1, n, q.edge_v0, q.subdivisions, 0);
            }
        }
    }
    end_gap_fill();
    return drawn;
}
