// The texture cache of one texture unit: the address-ordered list of the
// textures resident in that unit's memory.
#pragma once

#include <cstdint>

struct TextureImage;

// The one line (lowest address + 2 MB) that no texture may straddle.
constexpr uint32_t BANK_BOUNDARY = 0x200000u;
// A failed gap search defragments only from this many gaps on.
constexpr int32_t DEFRAG_GAP_THRESHOLD = 666;
// Mip level mask of every texture call: even and odd levels.
constexpr int32_t LEVEL_MASK_ALL = 3;

struct TextureCache {
    int32_t unit;        // texture unit identifier, 0 or 1
    int32_t gap_count;   // gaps between neighbouring resident textures
    TextureImage* first; // lowest start address
    TextureImage* last;  // highest start address
};

// Operations of a unit's cache on one texture. The texture keeps its texels
// in host memory throughout; the cache decides where a copy lives in the
// unit's texture memory. A texture larger than the unit's whole memory (or
// one the library has no size for) is never placed: it stays not resident,
// and selecting it sets no texture source.
void place_texture(TextureCache* cache, TextureImage* texture);
// Makes the texture the unit's texture source, placing it first on a miss.
void select_texture(TextureCache* cache, TextureImage* texture);
// Downloads a resident texture again at its address (after the display was
// reopened); places one that is not resident.
void refresh_texture(TextureCache* cache, TextureImage* texture);
// Unlinks the texture, frees its texels and zeroes the whole record.
void release_texture(TextureCache* cache, TextureImage* texture);
void defragment_texture_cache(TextureCache* cache);
void append_texture(TextureCache* cache, TextureImage* texture);
void unlink_texture(TextureCache* cache, TextureImage* texture);
// Neighbouring pairs of the list with free space between them.
int32_t count_gaps(const TextureCache* cache);
