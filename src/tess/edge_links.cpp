#include "tess/edge_links.h"

#include <algorithm>
#include <cstring>

#include "settings/view_settings.h"
#include "surface/patch.h"
#include "surface/surface.h"
#include "tess/gap_fill.h"

namespace {

// The control points an edge's curve depends on: LINES_MAX lines of four
// points along the edge, x y z each.
constexpr int32_t LINES_MAX = 3;
constexpr int32_t EDGE_FLOATS = LINES_MAX * 4 * 3;

// More edges than this through the same points (a model repeated on top of
// itself) are not linked: every pair would be filled every frame.
constexpr int32_t GROUP_MAX = 8;

struct Layout {
    int32_t columns;  // patch columns, 0 when the mesh has no patch
    int32_t rows;
    int32_t spacing;  // control intervals between patch starts
};

Layout layout_of(const Surface& surface, int32_t bspline) {
    Layout l;
    if (bspline) {
        l.columns = surface.columns - 3;
        l.rows = surface.rows - 3;
        l.spacing = 1;
    } else {
        l.columns = (surface.columns - 1) / 3;
        l.rows = (surface.rows - 1) / 3;
        l.spacing = 3;
    }
    if (l.columns <= 0 || l.rows <= 0 || !surface.patches)
        l.columns = l.rows = 0;
    return l;
}

// The edge's lines, nearest the edge first in the Bezier reading (the edge
// itself, one line); in the B-spline reading outer, middle, outer, whose
// 1 : 4 : 1 mix is the edge's curve. Points in the edge's own direction
// (increasing v for the u edges, increasing u for the v edges).
int32_t edge_points(float* out, const Surface& surface, int32_t bspline, int32_t patch,
                    PatchEdge edge) {
    const Layout l = layout_of(surface, bspline);
    const int32_t stride = surface.columns;
    const int32_t first_column = patch % l.columns * l.spacing;
    const int32_t first_row = patch / l.columns * l.spacing;
    int32_t base = first_row * stride + first_column;
    int32_t along = 1;
    int32_t inward = stride;
    switch (edge) {
    case PATCH_EDGE_U0:
        along = stride;
        inward = 1;
        break;
    case PATCH_EDGE_U1:
        base += 3;
        along = stride;
        inward = -1;
        break;
    case PATCH_EDGE_V0:
        break;
    case PATCH_EDGE_V1:
        base += 3 * stride;
        inward = -stride;
        break;
    }
    const int32_t lines = bspline ? 3 : 1;
    int32_t k = 0;
    for (int32_t line = 0; line < lines; ++line) {
        for (int32_t p = 0; p < 4; ++p) {
            const ControlPoint& c = surface.control_points[base + line * inward + p * along];
            out[k++] = c.x;
            out[k++] = c.y;
            out[k++] = c.z;
        }
    }
    return k;
}

// The same points with the direction along the edge turned round and, with
// swap_outer, the two outer lines exchanged (the curve stays the same).
void vary(float* out, const float* in, int32_t floats, bool reverse, bool swap_outer) {
    const int32_t lines = floats / 12;
    for (int32_t line = 0; line < lines; ++line) {
        const int32_t from = swap_outer && lines == 3 ? 2 - line : line;
        for (int32_t p = 0; p < 4; ++p) {
            const int32_t q = reverse ? 3 - p : p;
            for (int32_t c = 0; c < 3; ++c)
                out[line * 12 + p * 3 + c] = in[from * 12 + q * 3 + c];
        }
    }
}

bool collapsed(const float* points, int32_t floats) {
    for (int32_t k = 3; k < floats; ++k)
        if (points[k] != points[k % 3])
            return false;
    return true;
}

struct EdgeKey {
    uint32_t bits[EDGE_FLOATS];  // the canonical variant, -0 as +0
    int32_t surface;
    int32_t patch;
    PatchEdge edge;
    int8_t reversed;  // the canonical variant runs against the edge
};

void to_bits(uint32_t* bits, const float* points, int32_t floats) {
    for (int32_t k = 0; k < floats; ++k) {
        const float v = points[k] + 0.0f;  // -0 + 0 is +0
        std::memcpy(&bits[k], &v, sizeof v);
    }
    for (int32_t k = floats; k < EDGE_FLOATS; ++k)
        bits[k] = 0;
}

// The least of the edge's variants, so that coinciding edges, whichever way
// they run, get the same key.
void make_key(EdgeKey& key, const float* points, int32_t floats) {
    uint32_t candidate[EDGE_FLOATS];
    float varied[EDGE_FLOATS];
    bool have = false;
    for (int32_t v = 0; v < 4; ++v) {
        const bool reverse = (v & 1) != 0;
        const bool swap = (v & 2) != 0;
        if (swap && floats != EDGE_FLOATS)
            break;
        vary(varied, points, floats, reverse, swap);
        to_bits(candidate, varied, floats);
        if (!have || std::memcmp(candidate, key.bits, sizeof candidate) < 0) {
            std::memcpy(key.bits, candidate, sizeof candidate);
            key.reversed = reverse ? 1 : 0;
            have = true;
        }
    }
}

bool key_less(const EdgeKey& a, const EdgeKey& b) {
    return std::memcmp(a.bits, b.bits, sizeof a.bits) < 0;
}

bool same_key(const EdgeKey& a, const EdgeKey& b) {
    return std::memcmp(a.bits, b.bits, sizeof a.bits) == 0;
}

void add_edge(std::vector<EdgeKey>& keys, const Surface& surface, int32_t index, int32_t bspline,
              int32_t patch, PatchEdge edge) {
    float points[EDGE_FLOATS];
    const int32_t floats = edge_points(points, surface, bspline, patch, edge);
    if (collapsed(points, floats))
        return;
    EdgeKey key;
    make_key(key, points, floats);
    key.surface = index;
    key.patch = patch;
    key.edge = edge;
    keys.push_back(key);
}

const ScreenVertex* stored_edge(const Patch& patch, PatchEdge edge) {
    switch (edge) {
    case PATCH_EDGE_U0:
        return patch.edge_u0;
    case PATCH_EDGE_U1:
        return patch.edge_u1;
    case PATCH_EDGE_V0:
        return patch.edge_v0;
    case PATCH_EDGE_V1:
        break;
    }
    return patch.edge_v1;
}

// The second edge with the texture coordinates of the first edge's vertex
// nearest each of its own: two surfaces' textures, or a ring's two ends, need
// not meet, and a crack triangle stretched across both would show the whole
// texture squeezed into it. The crack is thin, so the first edge's values
// (times its own oow) stand in for the point's.
void take_first_texture(ScreenVertex* out, const ScreenVertex* first, int32_t n,
                        const ScreenVertex* second, int32_t m, bool reversed) {
    for (int32_t k = 0; k <= m; ++k) {
        const int32_t along = reversed ? m - k : k;
        const ScreenVertex& nearest = first[(2 * along * n + m) / (2 * m)];
        out[k] = second[k];
        out[k].s0 = nearest.s0;
        out[k].t0 = nearest.t0;
    }
}

bool by_second_surface(const EdgeLink& a, const EdgeLink& b) {
    return a.second_surface < b.second_surface;
}

// Links of the set as it was at `generation`, per reading.
struct LinkCache {
    uint32_t generation;
    bool found[2];
    std::vector<EdgeLink> links[2];
};
LinkCache cache;

// Surfaces drawn so far in this pass over the set, in order from the first;
// an earlier surface's stored edges are this frame's only when it was.
int32_t drawn_in_order;

}  // namespace

void find_edge_links(std::vector<EdgeLink>& links, const Surface* set, int32_t count,
                     int32_t bspline) {
    links.clear();
    std::vector<EdgeKey> keys;
    for (int32_t s = 0; s < count; ++s) {
        const Layout l = layout_of(set[s], bspline);
        for (int32_t row = 0; row < l.rows; ++row) {
            add_edge(keys, set[s], s, bspline, row * l.columns, PATCH_EDGE_U0);
            add_edge(keys, set[s], s, bspline, row * l.columns + l.columns - 1, PATCH_EDGE_U1);
        }
        for (int32_t column = 0; column < l.columns; ++column) {
            add_edge(keys, set[s], s, bspline, column, PATCH_EDGE_V0);
            add_edge(keys, set[s], s, bspline, (l.rows - 1) * l.columns + column, PATCH_EDGE_V1);
        }
    }
    std::stable_sort(keys.begin(), keys.end(), key_less);
    for (size_t start = 0; start < keys.size();) {
        size_t end = start + 1;
        while (end < keys.size() && same_key(keys[start], keys[end]))
            ++end;
        if (end - start <= (size_t)GROUP_MAX) {
            for (size_t i = start; i < end; ++i) {
                for (size_t j = i + 1; j < end; ++j) {
                    const EdgeKey& a = keys[i];  // in surface order
                    const EdgeKey& b = keys[j];
                    if (a.surface == b.surface && a.patch == b.patch)
                        continue;  // one patch, one level: nothing opens
                    links.push_back({a.surface, a.patch, b.surface, b.patch, a.edge, b.edge,
                                     (int8_t)(a.reversed ^ b.reversed)});
                }
            }
        }
        start = end;
    }
    std::stable_sort(links.begin(), links.end(), by_second_surface);
}

int edge_link_holds(const EdgeLink& link, const Surface* set, int32_t bspline) {
    float first[EDGE_FLOATS];
    float second[EDGE_FLOATS];
    float varied[EDGE_FLOATS];
    const int32_t floats = edge_points(first, set[link.first_surface], bspline, link.first_patch,
                                       link.first_edge);
    edge_points(second, set[link.second_surface], bspline, link.second_patch, link.second_edge);
    for (int32_t swap = 0; swap < (floats == EDGE_FLOATS ? 2 : 1); ++swap) {
        vary(varied, second, floats, link.reversed != 0, swap != 0);
        if (std::equal(first, first + floats, varied))
            return 1;
    }
    return 0;
}

int32_t fill_linked_gaps(int32_t index) {
    const ViewSettings& vs = view_settings;
    const int32_t in_order = drawn_in_order;
    drawn_in_order = index >= 0 && index == in_order ? in_order + 1 : index == 0 ? 1 : 0;
    if (!vs.dynamic_lod || vs.gap_fill_mode == 0 || index < 0 || index >= surface_count)
        return 0;

    const int32_t reading = vs.bspline ? 1 : 0;
    if (cache.generation != surface_set_generation) {
        cache.generation = surface_set_generation;
        cache.found[0] = cache.found[1] = false;
    }
    std::vector<EdgeLink>& links = cache.links[reading];
    if (!cache.found[reading]) {
        find_edge_links(links, surfaces, surface_count, reading);
        cache.found[reading] = true;
    }

    EdgeLink key{};
    key.second_surface = index;
    auto link = std::lower_bound(links.begin(), links.end(), key, by_second_surface);
    int32_t drawn = 0;
    bool begun = false;
    for (; link != links.end() && link->second_surface == index; ++link) {
        if (link->first_surface != index && in_order != index)
            continue;  // the other surface's edges are not this pass's
        const Surface& a = surfaces[link->first_surface];
        const Surface& b = surfaces[link->second_surface];
        const Layout la = layout_of(a, reading);
        const Layout lb = layout_of(b, reading);
        if (link->first_patch >= la.columns * la.rows || link->second_patch >= lb.columns * lb.rows)
            continue;
        const Patch& p = a.patches[link->first_patch];
        const Patch& q = b.patches[link->second_patch];
        const int32_t n = p.subdivisions;
        const int32_t m = q.subdivisions;
        if (n == 0 || m == 0 || n == m || !edge_link_holds(*link, surfaces, reading))
            continue;
        if (!begun) {
            begin_gap_fill();
            begun = true;
        }
        const ScreenVertex* first = stored_edge(p, link->first_edge);
        ScreenVertex second[EDGE_LENGTH];
        take_first_texture(second, first, n, stored_edge(q, link->second_edge), m,
                           link->reversed != 0);
        drawn += fill_crack_between(first, n, second, m, link->reversed);
    }
    if (begun)
        end_gap_fill();
    return drawn;
}
