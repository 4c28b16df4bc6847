// The fixed render state, set after every display open.
#pragma once

#include <cstdint>

#include "platform/rast/rast.h"

// Fog intensities per fog-table index: none up to index 40, then rising in
// seven steps to full fog at index 47 and beyond.
void build_fog_table(uint8_t table[RAST_FOG_TABLE_SIZE]);
void set_render_state();
