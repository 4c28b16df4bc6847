// The fixed render state, set after every display open.
#pragma once

#include <cstdint>

constexpr int32_t FOG_TABLE_SIZE = 64;

// Fog intensities per fog-table index: none up to index 40, rising over six
// entries, full fog from 47 on.
void build_fog_table(uint8_t table[FOG_TABLE_SIZE]);
void set_render_state();
