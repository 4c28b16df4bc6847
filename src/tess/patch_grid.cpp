#include "tess/patch_grid.h"

ScreenVertex patch_grid[PATCH_GRID_SIZE];
