#include "tess/patch_grid.h"

#include <cassert>

#include "geom/clip.h"
#include "platform/rast/rast.h"

ScreenVertex patch_grid[PATCH_GRID_SIZE];

// The tip's record: the batch writes its clip code at the next transform or
// at the batch's end, so it must outlive the call. One is enough, since each
// normal is drawn before the next vertex is transformed.
static ScreenVertex normal_tip;

static void make_white(ScreenVertex& v) {
    v.r = 255.0f;
    v.g = 255.0f;
    v.b = 255.0f;
    v.a = 255.0f;
    v.s0 = 0.0f;
    v.t0 = 0.0f;
}

void draw_vertex_normal(const ScreenVertex& vertex, const Vector& p, const Vector& n) {
    const Vector tip = {p.x + NORMAL_DISPLAY_LENGTH * n.x, p.y + NORMAL_DISPLAY_LENGTH * n.y,
                        p.z + NORMAL_DISPLAY_LENGTH * n.z, 1.0f};
    // Both ends keep the vertex's environment coordinates, so the line reads
    // the same texel whatever the environment mapping.
    ScreenVertex base = vertex;
    make_white(base);
    transform_vertex(normal_tip, tip);
    make_white(normal_tip);
    normal_tip.s1 = vertex.s1;
    normal_tip.t1 = vertex.t1;
    draw_clipped_line(base, normal_tip);
}

void store_patch_edges(Patch& patch) {
    const int32_t n = patch.subdivisions;
    const int32_t row = n + 1;  // grid elements per step in u
    const ScreenVertex* last_u = patch_grid + n * row;
    for (int32_t k = 0; k <= n; ++k) {
        patch.edge_u0[k] = patch_grid[k];
        patch.edge_u1[k] = last_u[k];
        patch.edge_v0[k] = patch_grid[k * row];
        patch.edge_v1[k] = patch_grid[k * row + n];
    }
}

// One triangle of a cell that is not wholly inside: dropped when all three
// vertices lie beyond one plane, drawn straight when inside, else clipped.
static int32_t emit_triangle(const ScreenVertex& a, const ScreenVertex& b,
                             const ScreenVertex& c, bool wireframe) {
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
    assert(n >= 1 && n <= MAX_SUBDIVISIONS);
    const int32_t row = n + 1;
    const bool wireframe = view_settings.wireframe != 0;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ScreenVertex* grid_i = patch_grid + i * row;
        for (int32_t j = 0; j < n; ++j) {
            const ScreenVertex& a = grid_i[j];
            const ScreenVertex& b = grid_i[j + 1];
            const ScreenVertex& c = grid_i[j + row];
            const ScreenVertex& d = grid_i[j + row + 1];
            if ((a.outcode | b.outcode | c.outcode | d.outcode) == 0) {
                if (wireframe) {
                    rastDrawLine(&a, &b);
                    rastDrawLine(&b, &d);
                    rastDrawLine(&d, &a);
                    rastDrawLine(&d, &c);
                    rastDrawLine(&c, &a);
                } else {
#if RIPLA_GEN == 2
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
            count += emit_triangle(a, b, d, wireframe);
            count += emit_triangle(a, d, c, wireframe);
        }
    }
    return count;
}
