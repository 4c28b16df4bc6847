// Texture memory of the units and the texture descriptions the library takes:
// each generation's level-of-detail and aspect codes decoded into a shape,
// the size of a whole mip chain, and the view the pipeline samples through.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rast/core/pipeline.h"

namespace rast {

// The description as the application hands it over (both generations).
struct TexCodes {
    int32_t small_lod, large_lod, aspect, format;
    const void* data;
};

// A decoded description. Level k has sides log2_width - k and
// log2_height - k, each clamped at 0.
struct TexShape {
    int32_t log2_width, log2_height;  // of the largest level, 0..8
    int32_t level_count;              // 1..9, down to at most a 1 x 1 level
    int32_t format;                   // 2, 10, 12 or 13
};

// The only level mask the library takes: even and odd levels together.
enum : int32_t { LEVEL_MASK_BOTH = 3 };

// Decodes one generation's codes:
//   gen 2: large_lod = 8 - log2(larger side), small_lod = large_lod + extra levels,
//          aspect = 3 + log2 h - log2 w (0..6)
//   gen 3: large_lod = log2(larger side), small_lod = large_lod - extra levels,
//          aspect = log2 w - log2 h (-3..3)
// 0 for a combination the library doesn't take.
int decode_texture(TexShape* out, int32_t generation, const TexCodes& codes);
bool texture_shape_valid(const TexShape& shape);

// Bytes of level k: 2 a texel (1 for format 2), rounded up to 8.
uint32_t texture_level_bytes(const TexShape& shape, int32_t level);
// Bytes of the whole chain in texture memory.
uint32_t texture_chain_bytes(const TexShape& shape);
// Bytes of level k in the application's copy, where levels follow each other
// without rounding.
uint32_t texture_host_level_bytes(const TexShape& shape, int32_t level);
uint32_t texture_host_bytes(const TexShape& shape);

// The view of a chain placed at address in a unit's memory.
void make_texture_view(TextureView* out, const uint8_t* memory, uint32_t memory_size, uint32_t address,
                       const TexShape& shape);

// One unit's memory. A few spare zero bytes at the end keep a wide read of
// the last texel inside the allocation.
struct TextureMemory {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};
enum : uint32_t { TEXTURE_MEMORY_SLACK = 64 };

int texture_memory_allocate(TextureMemory* memory, uint32_t size);
// True when [address, address + bytes) lies inside the memory and the
// address is 8-byte aligned.
bool texture_range_fits(const TextureMemory& memory, uint32_t address, uint32_t bytes);

}  // namespace rast
