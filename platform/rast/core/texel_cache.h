// Textures decoded from texture memory into 32-bit texels, kept between
// frames. An entry is checked against texture memory once per flush epoch
// (the front end flushes before it writes texture memory) and decoded again
// when the bytes changed, so sampling always shows what memory holds.
#pragma once

#include <cstdint>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/shade_state.h"

namespace rast {

// Waits until no queued primitive can still read a cache entry.
using DrainFn = void (*)();

// Decoded levels of a view; a single black transparent texel for a view
// without memory or with an unknown format or shape. Valid until the next
// call with a newer epoch or until evicted (evicting drains first).
const TextureLevels* decoded_texture(const TextureView& view, uint64_t epoch, DrainFn drain);

// The fog factor (0..256) for each FOG_LUT_SIZE bucket of the w-depth code,
// for a 64-entry intensity table.
const int32_t* fog_lookup(const uint8_t table[FOG_TABLE_SIZE], DrainFn drain);

// Fog intensity 0..255 at w, as the lookup is built from: entry i stands for
// w = 2^(i/4), linear in w between entries, the end entries hold outside.
double fog_intensity_at(const uint8_t table[FOG_TABLE_SIZE], double w);

}  // namespace rast
