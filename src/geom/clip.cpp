#include "geom/clip.h"

#include <cmath>

#include "geom/viewport.h"
#include "platform/rast/rast.h"

void lerp_screen_vertex(ScreenVertex& out, const ScreenVertex& from, const ScreenVertex& to,
                        float t) {
    // Field by field, each read before it is written, so out may be an input.
    out.x = from.x + t * (to.x - from.x);
    out.y = from.y + t * (to.y - from.y);
    out.z = from.z + t * (to.z - from.z);
    out.oow = from.oow + t * (to.oow - from.oow);
    out.r = from.r + t * (to.r - from.r);
    out.g = from.g + t * (to.g - from.g);
    out.b = from.b + t * (to.b - from.b);
    out.a = from.a + t * (to.a - from.a);
    out.s0 = from.s0 + t * (to.s0 - from.s0);
    out.t0 = from.t0 + t * (to.t0 - from.t0);
    out.s1 = from.s1 + t * (to.s1 - from.s1);
    out.t1 = from.t1 + t * (to.t1 - from.t1);
}

static inline void copy_vertex(ScreenVertex& out, const ScreenVertex& v) {
    if (&out != &v)
        out = v;
}

// The fields that perspective divides: back to homogeneous form by
// multiplying with w, onto the near plane by multiplying with 1 / near.
static inline void scale_divided_fields(ScreenVertex& v, float f) {
    v.x *= f;
    v.y *= f;
    v.z *= f;
    v.s0 *= f;
    v.t0 *= f;
    v.s1 *= f;
    v.t1 *= f;
}

// The cut stays on the edge: an end in the eye plane or ends of equal depth
// make the quotient infinite or NaN, and a cut off the edge would carry that
// (or a huge value) into the polygon. The near pass trims what is left over.
static inline float cut_parameter(float t) {
    if (!(t > 0.0f))  // NaN too
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

int32_t clip_edge_behind_eye(ScreenVertex& o0, ScreenVertex& o1, const ScreenVertex& a,
                             const ScreenVertex& b) {
    ScreenVertex ha = a;
    ScreenVertex hb = b;
    // Behind means a set sign bit, -0 included, as in clip_edge.
    const bool a_behind = std::signbit(ha.w);
    if (a_behind && std::signbit(hb.w))
        return 0;
    scale_divided_fields(ha, ha.w);
    scale_divided_fields(hb, hb.w);

    // Where the homogeneous depth reaches z_min times the w of the end behind
    // the eye lies, to a close approximation, on the near plane; the new end
    // is put exactly there. Its depth then falls just short of z_min, so the
    // near pass that follows trims the polygon a hair inside it.
    float z_min = viewport.z_min;
    ScreenVertex* cut;
    int32_t result;
    if (a_behind) {
        float t = cut_parameter((z_min * ha.w - ha.z) / (hb.z - ha.z));
        lerp_screen_vertex(o0, ha, hb, t);
        cut = &o0;
        result = 1;
    } else {
        float t = cut_parameter((z_min * hb.w - hb.z) / (ha.z - hb.z));
        lerp_screen_vertex(o1, hb, ha, t);
        copy_vertex(o0, a);
        cut = &o1;
        result = 2;
    }
    cut->oow = viewport.inverse_near;
    scale_divided_fields(*cut, viewport.inverse_near);
    return result;
}

int32_t clip_edge(int32_t p, ScreenVertex& o0, ScreenVertex& o1, const ScreenVertex& a,
                  const ScreenVertex& b) {
    if (p == 5 && (std::signbit(a.w) || std::signbit(b.w)))
        return clip_edge_behind_eye(o0, o1, a, b);

    // Signed distances from the plane, inside when >= +0, and their
    // difference taken straight from the two coordinates.
    float da, db, delta;
    switch (p) {
    case 0:
        da = a.x - viewport.x_min;
        db = b.x - viewport.x_min;
        delta = b.x - a.x;
        break;
    case 1:
        da = viewport.x_max - a.x;
        db = viewport.x_max - b.x;
        delta = a.x - b.x;
        break;
    case 2:
        da = a.y - viewport.y_min;
        db = b.y - viewport.y_min;
        delta = b.y - a.y;
        break;
    case 3:
        da = viewport.y_max - a.y;
        db = viewport.y_max - b.y;
        delta = a.y - b.y;
        break;
    case 4:
        da = a.z - viewport.z_min;
        db = b.z - viewport.z_min;
        delta = b.z - a.z;
        break;
    default:
        da = viewport.z_max - a.z;
        db = viewport.z_max - b.z;
        delta = a.z - b.z;
        break;
    }
    bool a_inside = !std::signbit(da);
    bool b_inside = !std::signbit(db);

    // The new vertex always runs from the outside end toward the inside one,
    // so an edge shared by two triangles is cut at the same bits either way.
    // delta is 0 only for distances -0 and +0: the outside end is the cut.
    if (a_inside) {
        if (!b_inside) {
            if (delta != 0.0f)
                lerp_screen_vertex(o1, b, a, db / delta);
            else
                copy_vertex(o1, b);
            copy_vertex(o0, a);
            return 2;
        }
        copy_vertex(o0, a);
        return 1;
    }
    if (b_inside) {
        if (delta != 0.0f)
            lerp_screen_vertex(o0, a, b, -da / delta);
        else
            copy_vertex(o0, a);
        return 1;
    }
    return 0;
}

// Not-a-number passes the planes' sign tests and infinities turn into it
// when cut, so what reaches the library is checked last: a piece with a
// field that is not finite is dropped whole.
static bool library_fields_finite(const ScreenVertex* v, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const float fields[] = {v[i].x,  v[i].y,  v[i].z,  v[i].oow, v[i].r,  v[i].g,
                                v[i].b,  v[i].a,  v[i].s0, v[i].t0,  v[i].s1, v[i].t1};
        for (float f : fields)
            if (!std::isfinite(f))
                return false;
    }
    return true;
}

int32_t draw_clipped_triangle(const ScreenVertex& p1, const ScreenVertex& p2,
                              const ScreenVertex& p3) {
    // A convex polygon gains at most one vertex per plane and each pass needs
    // one slot past its input to close it. The two spare slots take what a
    // polygon bent out of convexity by rounding or NaNs may write beyond
    // that; such a polygon is dropped.
    ScreenVertex polygons[2][CLIP_POLYGON_MAX + 2];
    ScreenVertex* source = polygons[0];
    ScreenVertex* dest = polygons[1];
    source[0] = p1;
    source[1] = p2;
    source[2] = p3;
    int32_t n = 3;

    for (int32_t p = 5; p >= 0; --p) {
        source[n] = source[0];
        int32_t m = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (m > CLIP_POLYGON_MAX)
                return 0;
            m += clip_edge(p, dest[m], dest[m + 1], source[i], source[i + 1]);
        }
        if (m == 0 || m > CLIP_POLYGON_MAX)
            return 0;
        n = m;
        ScreenVertex* t = source;
        source = dest;
        dest = t;
    }

    if (!library_fields_finite(source, n))
        return 0;
    // Six passes end in the first array, with the winding of the input, so
    // the library's culling treats the pieces like the whole.
#if RIPLA_GEN == 2
    for (int32_t i = 1; i + 1 < n; ++i)
        rastDrawTriangle(&source[0], &source[i], &source[i + 1]);
#else
    rastDrawVertexArrayContiguous(RAST_POLYGON, n, source,
                                  static_cast<int32_t>(sizeof(ScreenVertex)));
#endif
    return n - 2;
}

int32_t draw_clipped_line(const ScreenVertex& a, const ScreenVertex& b) {
    ScreenVertex ends[2] = {a, b};
    for (int32_t p = 5; p >= 0; --p) {
        // The ends are clipped in place: a segment that stays keeps them, or
        // has its outside end replaced by the cut.
        if (clip_edge(p, ends[0], ends[1], ends[0], ends[1]) == 0)
            return 0;
    }
    if (!library_fields_finite(ends, 2))
        return 0;
    rastDrawLine(&ends[0], &ends[1]);
    return 1;
}
