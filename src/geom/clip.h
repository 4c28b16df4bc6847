// Clipping of projected triangles and lines against the six planes of the
// view volume, in screen space, and their submission to the rasterizer.
// Callers do the trivial accept and reject with the clip codes; only
// primitives that straddle a bound come here.
#pragma once

#include <cstdint>

#include "geom/screen_vertex.h"

// Vertices of a clipped triangle: 3, plus at most one per plane.
constexpr int32_t CLIP_POLYGON_MAX = 9;

// Clips the triangle and draws what is left (a fan of triangles in the
// generation-2 build, one convex polygon in the generation-3 build). Returns
// the number of triangles that makes, 0 when nothing is left. The inputs
// need valid w and are not modified.
int32_t draw_clipped_triangle(const ScreenVertex& p1, const ScreenVertex& p2,
                              const ScreenVertex& p3);

// Clips the segment and draws it; 1 when drawn, 0 when nothing is left.
int32_t draw_clipped_line(const ScreenVertex& a, const ScreenVertex& b);

// One edge a -> b against plane p (the clip-code bit numbers, 0 left .. 5
// far): emits a when it is inside and the crossing point when the edge
// crosses, into o0 and then o1; returns how many were emitted. The outputs
// may be the inputs themselves (a into o0, b into o1).
int32_t clip_edge(int32_t p, ScreenVertex& o0, ScreenVertex& o1, const ScreenVertex& a,
                  const ScreenVertex& b);

// The far-plane pass of an edge with an end behind the eye: cut it in
// homogeneous form and put the new end on the near plane.
int32_t clip_edge_behind_eye(ScreenVertex& o0, ScreenVertex& o1, const ScreenVertex& a,
                             const ScreenVertex& b);

// out's library fields = from + t (to - from); its w and outcode are left
// alone. out may be from or to.
void lerp_screen_vertex(ScreenVertex& out, const ScreenVertex& from, const ScreenVertex& to,
                        float t);
