// The set of surfaces built from what a .bpt or OBJ reader found: Bezier
// patches joined where their edges line up, B-spline meshes as they are, or
// shown as Bezier meshes when the file has Bezier surfaces too (the reading
// is one for the whole set). Coordinates are divided by the start world
// scale so the model keeps its proportions on screen.
#pragma once

#include "surface/imported_file.h"
#include "surface/surface.h"
#include "surface/surface_source.h"

// 1 with *set built and, in *source, the point lines, links and converted
// surfaces a save needs, its reading (bezier) and a notice about what was
// converted; 0 with *error filled and nothing left allocated.
int build_imported_set(SurfaceSet* set, SurfaceSource* source, SurfaceLoadError* error,
                       const ImportedFile& file);

// Frees what build_imported_set gave *source and clears those fields.
void release_source_bookkeeping(SurfaceSource& source);
