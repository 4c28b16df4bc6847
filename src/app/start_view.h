// The view that the start-view key (R) brings back: the shipped start view,
// or the framed view of a file the user opened.
#pragma once

#include <cstdint>

#include "geom/camera.h"

// SHIPPED_START_VIEW until a user's file is framed. Written by start-up and
// frame_surfaces; read by restore_start_view.
extern StartView start_view;

// The box around every finite control point of the set, surface
// coordinates. 1 when there was one; 0 (box untouched) when none.
int32_t surface_set_bounds(Vector* low, Vector* high);

// Frames the whole set as it is now (frame_box, for the screen's aspect),
// makes that the start view and puts it in place.
void frame_surfaces();

// Puts start_view back in place.
void restore_start_view();
