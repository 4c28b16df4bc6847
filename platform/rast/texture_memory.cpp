/*
 * Turns the application's texture codes into a TexShape, sizes mip chains and builds the view the
 * pipeline samples through. decode_texture converts either generation's codes into log2 sides and
 * a level count, and texture_shape_valid gates the result. The size helpers give each level's
 * bytes with or without 8-byte rounding. make_texture_view places the rounded levels one after
 * another from a start address, and texture_range_fits checks a placement against a unit's memory.
 */
#include "platform/rast/texture_memory.h"

#include <algorithm>
#include <new>

namespace rast {

int decode_texture(TexShape* out, int32_t generation, const TexCodes& codes) {
    // The codes are checked before any arithmetic on them: the caller may pass
    // any 32-bit values, and a difference of two of them can overflow.
    int32_t larger, wider;  // log2 of the larger side, log2 w - log2 h
    // extra is 64-bit because small_lod is not range-checked before the subtraction.
    int64_t extra;          // extra levels
    if (generation == 2) {
        if (codes.large_lod < 0 || codes.large_lod > 8 || codes.aspect < 0 || codes.aspect > 6)
            return 0;
        // Generation 2 example: large_lod 0, small_lod 8 and aspect 3 give larger 8, extra 8 and
        // wider 0, a 256 x 256 texture with 9 levels.
        larger = 8 - codes.large_lod;
        extra = int64_t(codes.small_lod) - codes.large_lod;
        wider = 3 - codes.aspect;
    } else if (generation == 3) {
        if (codes.large_lod < 0 || codes.large_lod > 8 || codes.aspect < -3 || codes.aspect > 3)
            return 0;
        larger = codes.large_lod;
        extra = int64_t(codes.large_lod) - codes.small_lod;
        wider = codes.aspect;
    } else {
        return 0;
    }
    if (extra < 0 || extra > larger) return 0;
    TexShape shape;
    // When wider is negative the texture is taller than wide. Generation 3 with large_lod 6,
    // small_lod 4 and aspect -1 gives 32 x 64 with 3 levels.
    shape.log2_width = wider >= 0 ? larger : larger + wider;
    shape.log2_height = wider >= 0 ? larger - wider : larger;
    shape.level_count = int32_t(extra) + 1;
    shape.format = codes.format;
    if (!texture_shape_valid(shape)) return 0;
    *out = shape;
    return 1;
}

bool texture_shape_valid(const TexShape& s) {
    if (s.format != 2 && s.format != 10 && s.format != 12 && s.format != 13) return false;
    if (s.log2_width < 0 || s.log2_width > 8 || s.log2_height < 0 || s.log2_height > 8) return false;
    int32_t larger = std::max(s.log2_width, s.log2_height);
    int32_t smaller = std::min(s.log2_width, s.log2_height);
    if (larger - smaller > 3) return false;  // aspect ratios up to 8:1
    return s.level_count >= 1 && s.level_count <= larger + 1;
}

uint32_t texture_host_level_bytes(const TexShape& shape, int32_t level) {
    // Each side halves per level but stops at 1, so level 6 of a 32 x 64 texture is 1 x 1.
    uint32_t w = 1u << std::max(shape.log2_width - level, 0);
    uint32_t h = 1u << std::max(shape.log2_height - level, 0);
    return w * h * (shape.format == 2 ? 1u : 2u);
}

uint32_t texture_level_bytes(const TexShape& shape, int32_t level) {
    // A 1 x 1 format-2 level is 1 byte on the host but 8 in texture memory.
    return (texture_host_level_bytes(shape, level) + 7u) & ~7u;
}

uint32_t texture_host_bytes(const TexShape& shape) {
    uint32_t total = 0;
    for (int32_t k = 0; k < shape.level_count; ++k) total += texture_host_level_bytes(shape, k);
    return total;
}

uint32_t texture_chain_bytes(const TexShape& shape) {
    uint32_t total = 0;
    for (int32_t k = 0; k < shape.level_count; ++k) total += texture_level_bytes(shape, k);
    return total;
}

void make_texture_view(TextureView* out, const uint8_t* memory, uint32_t memory_size, uint32_t address,
                       const TexShape& shape) {
    *out = TextureView{};
    out->memory = memory;
    out->memory_size = memory_size;
    out->format = shape.format;
    out->log2_width = shape.log2_width;
    out->log2_height = shape.log2_height;
    out->level_count = shape.level_count;
    uint32_t offset = address;
    for (int32_t k = 0; k < shape.level_count; ++k) {
        out->level_offset[k] = offset;
        offset += texture_level_bytes(shape, k);
    }
}

int texture_memory_allocate(TextureMemory* memory, uint32_t size) {
    // The TEXTURE_MEMORY_SLACK bytes are allocated and zeroed but not counted in size.
    memory->bytes.reset(new (std::nothrow) uint8_t[size_t(size) + TEXTURE_MEMORY_SLACK]());
    memory->size = memory->bytes ? size : 0;
    return memory->bytes ? 1 : 0;
}

bool texture_range_fits(const TextureMemory& memory, uint32_t address, uint32_t bytes) {
    // Testing address <= size first keeps size - address from wrapping. With size 1024 and address
    // 1016, 8 bytes fit and 16 do not.
    return memory.bytes && address % 8 == 0 && address <= memory.size &&
           bytes <= memory.size - address;
}

}  // namespace rast
