// Patch edges that the patch layout does not join but that run through the
// same control points: boundary edges of different surfaces (patches a file
// keeps apart), and a surface's first and last patch column or row where the
// mesh closes on itself (a ring's seam). Where their levels of detail differ
// they open cracks like neighbours inside a mesh do, and are filled the same
// way. Found once per surface set and reading, checked again before each
// fill, since the waves and the drag move control points.
#pragma once

#include <cstdint>
#include <vector>

struct Patch;
struct Surface;

enum PatchEdge : int8_t { PATCH_EDGE_U0 = 0, PATCH_EDGE_U1 = 1, PATCH_EDGE_V0 = 2, PATCH_EDGE_V1 = 3 };

// Two coinciding patch edges. Surfaces are indices into the set, patches
// records in the layout of the link's reading; first_surface <= second_surface
// and, within one surface, first_patch != second_patch.
struct EdgeLink {
    int32_t first_surface;
    int32_t first_patch;
    int32_t second_surface;
    int32_t second_patch;
    PatchEdge first_edge;
    PatchEdge second_edge;
    int8_t reversed;  // 1: the second edge runs the other way along the first
};

// Every pair of coinciding layout-boundary edges of set[0..count - 1] in the
// reading bspline (1 B-spline, 0 Bezier), sorted by second_surface. In the
// Bezier reading an edge is its four control points; in the B-spline reading
// the three control lines nearest it, on which its curve depends. Edges that
// collapse to a point (a pole) are left out: nothing can open along them.
void find_edge_links(std::vector<EdgeLink>& links, const Surface* set, int32_t count,
                     int32_t bspline);

// 1 when the link's two edges still run through the same control points.
int edge_link_holds(const EdgeLink& link, const Surface* set, int32_t bspline);

// Closes the cracks along the links of surface index `index` of the set
// `surfaces` in the current reading whose other surface is drawn already:
// itself, or an earlier one drawn before it in the same pass over the set.
// Both patches must have been tessellated with the edges stored. Only with
// dynamic level of detail and gap filling on; returns the triangles drawn.
int32_t fill_linked_gaps(int32_t index);
