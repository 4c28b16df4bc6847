// The texture cache of one texture unit: the address-ordered list of the
// textures resident in that unit's memory.
#pragma once

#include <cstdint>

struct TextureImage;

struct TextureCache {
    int32_t unit;        // texture unit identifier, 0 or 1
    int32_t gap_count;   // gaps between neighbouring resident textures
    TextureImage* first; // lowest start address
    TextureImage* last;  // highest start address
};

// Operations of a unit's cache on one texture. The texture keeps its texels
// in host memory throughout; the cache decides where a copy lives in the
// unit's texture memory.
void place_texture(TextureCache* cache, TextureImage* texture);
void select_texture(TextureCache* cache, TextureImage* texture);
void refresh_texture(TextureCache* cache, TextureImage* texture);
void release_texture(TextureCache* cache, TextureImage* texture);
void defragment_texture_cache(TextureCache* cache);
void append_texture(TextureCache* cache, TextureImage* texture);
void unlink_texture(TextureCache* cache, TextureImage* texture);
int32_t count_gaps(const TextureCache* cache);
