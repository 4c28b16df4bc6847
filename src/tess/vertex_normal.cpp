#include "tess/vertex_normal.h"

#include "geom/clip.h"
#include "geom/vertex_batch.h"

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
