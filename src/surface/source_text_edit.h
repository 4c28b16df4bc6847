// The text of an imported file with the set's changes written into it: only
// the lines of control points whose values changed are rewritten, the rest of
// the bytes stay as they were read.
#pragma once

#include <cstdint>
#include <string>

#include "surface/surface.h"
#include "surface/surface_source.h"

// Each changed point's x y z replaces the old three numbers on every line it
// was read from, multiplied back by the scale and written with "%.9g" (a
// float comes back exactly). A line two changed points came from takes the
// first one's value. 1 with *text; 0 when the set does not match the
// bookkeeping (it was not built from this file).
int edited_source_text(std::string* text, const SurfaceSource& source, const Surface* set,
                       int32_t count);
