/*
 * Keeps each unit's resident textures in a doubly linked list ordered by start address, threaded
 * through each texture's residency entry for that unit, and decides where a texture's copy goes in
 * the unit's memory. place_texture tries four places in turn: the space after the last texture, a
 * gap between two neighbours, the place of the least recently used texture that is large enough,
 * and finally the room left by evicting textures from the lowest address up. select_texture and
 * refresh_texture call place_texture on a miss. gap_count is recounted after changes that can open
 * or close gaps, and no texture may straddle the line one bank boundary above the unit's lowest
 * address.
 */
#include "texture/texture_cache.h"

#include <cstring>

#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "texture/cache_trace.h"
#include "texture/texture_image.h"

namespace {

// The library's description: the record's first five fields.
RastTexInfo description(const TextureImage* t) {
    return RastTexInfo{t->small_lod, t->large_lod, t->aspect, t->format, t->data};
}

void download(int32_t unit, uint32_t address, const TextureImage* t) {
    const RastTexInfo info = description(t);
    rastTexDownloadMipMap(unit, address, LEVEL_MASK_ALL, &info);
}

// A texture of size need placed at address crosses the line at line.
bool straddles(uint32_t address, uint32_t need, uint32_t line) {
    // Example: with the line at 0x200000, a 0x1000-byte texture at 0x1FF800 ends at 0x200800 and
    // straddles it, while one that ends exactly at the line does not.
    return address < line && address + need > line;
}

void make_not_resident(TextureResidency& entry) {
    entry.start_address = NOT_RESIDENT_ADDRESS;
    entry.resident = 0;
    entry.last_used = 0;
    entry.prev = nullptr;
    entry.next = nullptr;
}

}  // namespace

int32_t count_gaps(const TextureCache* cache) {
    const int32_t u = cache->unit;
    int32_t gaps = 0;
    for (const TextureImage* t = cache->first; t; t = t->residency[u].next) {
        const TextureImage* next = t->residency[u].next;
        // Only space between a texture's end and its successor's start counts, so free space after
        // the last texture is never a gap.
        if (next && t->residency[u].start_address + t->mem_size < next->residency[u].start_address)
            ++gaps;
    }
    return gaps;
}

void append_texture(TextureCache* cache, TextureImage* texture) {
    TextureResidency& entry = texture->residency[cache->unit];
    entry.next = nullptr;
    if (cache->last) {
        entry.prev = cache->last;
        cache->last->residency[cache->unit].next = texture;
    } else {
        entry.prev = nullptr;
        cache->first = texture;
    }
    cache->last = texture;
}

void unlink_texture(TextureCache* cache, TextureImage* texture) {
    TextureResidency& entry = texture->residency[cache->unit];
    // Only resident textures are linked, so a texture that is not resident is left as it is.
    if (!entry.resident) return;
    TextureImage* prev = entry.prev;
    TextureImage* next = entry.next;
    if (prev) prev->residency[cache->unit].next = next;
    if (next) next->residency[cache->unit].prev = prev;
    if (cache->first == texture) cache->first = next;
    // If the last texture had no predecessor it was also the first, so first has already become
    // null and last copies it.
    if (cache->last == texture) cache->last = prev ? prev : cache->first;
    make_not_resident(entry);
}

void defragment_texture_cache(TextureCache* cache) {
    // With no gaps the list is already packed, so nothing moves and nothing is downloaded.
    if (cache->gap_count == 0) return;
    const int32_t u = cache->unit;
    uint32_t address = rastTexMinAddress(u);
    const uint32_t line = address + BANK_BOUNDARY;
    for (TextureImage* t = cache->first; t; t = t->residency[u].next) {
        // A texture that would cross the line starts at the line instead, which leaves a gap below
        // it; this is why the gaps are recounted at the end.
        if (straddles(address, t->mem_size, line)) address = line;
        t->residency[u].start_address = address;
        // Every texture is downloaded again, even one whose address did not change.
        download(u, address, t);
        address += t->mem_size;
    }
    cache->gap_count = count_gaps(cache);
}

// The first gap, in address order, that holds need bytes without crossing
// the line; links the texture there. False when none does. The caller
// recounts the gaps once the texture has its address.
static bool place_in_gap(TextureCache* cache, TextureImage* texture, uint32_t need, uint32_t line,
                         uint32_t* address) {
    const int32_t u = cache->unit;
    for (TextureImage* p = cache->first; p; p = p->residency[u].next) {
        TextureImage* n = p->residency[u].next;
        if (!n) break;
        uint32_t gap = p->residency[u].start_address + p->mem_size;
        const uint32_t gap_end = n->residency[u].start_address;
        // Neighbours that touch leave no gap.
        if (gap == gap_end) continue;
        if (straddles(gap, need, line)) {
            // When the gap ends below the line, the texture cannot fit above the line within it,
            // so the gap is skipped; otherwise the texture starts at the line.
            if (gap_end < line) continue;
            gap = line;
        }
        // The first test keeps the unsigned subtraction from wrapping.
        if (gap_end < gap || gap_end - gap < need) continue;
        TextureResidency& entry = texture->residency[u];
        entry.prev = p;
        entry.next = n;
        p->residency[u].next = texture;
        n->residency[u].prev = texture;
        trace_cache("putting it in fragmented memory: %d - %d\n", (int)gap, (int)(gap + need));
        *address = gap;
        return true;
    }
    return false;
}

// Hands the place of the least recently used texture that is large enough
// (and not across the line) to the texture. False when none is; else
// *recount tells whether the gaps changed.
static bool replace_victim(TextureCache* cache, TextureImage* texture, uint32_t need, uint32_t line,
                           uint32_t* address, bool* recount) {
    const int32_t u = cache->unit;
    TextureImage* victim = nullptr;
    for (TextureImage* t = cache->first; t; t = t->residency[u].next) {
        const TextureResidency& e = t->residency[u];
        // A candidate must be at least as large as the texture, and its start must not make the
        // texture cross the line.
        if (t->mem_size < need || straddles(e.start_address, need, line)) continue;
        // On a tie in last_used, the earlier texture in the list, the lower address, stays chosen.
        if (!victim || e.last_used < victim->residency[u].last_used) victim = t;
    }
    if (!victim) return false;
    TextureResidency& old_entry = victim->residency[u];
    TextureResidency& entry = texture->residency[u];
    entry.prev = old_entry.prev;
    entry.next = old_entry.next;
    if (entry.prev) entry.prev->residency[u].next = texture;
    if (entry.next) entry.next->residency[u].prev = texture;
    if (cache->first == victim) cache->first = texture;
    if (cache->last == victim) cache->last = texture;
    *address = old_entry.start_address;
    // A smaller texture in a larger place may leave free space before the successor, so the gaps
    // need a recount.
    const bool fragments = victim->mem_size != need;
    make_not_resident(old_entry);
    *recount = fragments;
    trace_cache("replaced, caused fragmentation? %s\n", fragments ? "YES" : "NO");
    return true;
}

// Throws textures out from the bottom until the space above the lowest
// address holds need bytes; the texture goes there. The caller recounts.
static void evict_from_bottom(TextureCache* cache, TextureImage* texture, uint32_t need,
                              uint32_t lo) {
    const int32_t u = cache->unit;
    while (cache->first) {
        // unlink_texture moves first to the next texture, so the loop removes the lowest textures
        // one at a time.
        unlink_texture(cache, cache->first);
        // Stops when the list is empty or when the space from the lowest address up to the new
        // first texture holds need bytes.
        if (!cache->first || cache->first->residency[u].start_address - lo >= need) break;
    }
    TextureResidency& entry = texture->residency[u];
    entry.prev = nullptr;
    entry.next = cache->first;
    if (cache->first) cache->first->residency[u].prev = texture;
    else cache->last = texture;
    cache->first = texture;
    trace_cache("removed a bunch of textures to make this one fit\n");
}

void place_texture(TextureCache* cache, TextureImage* texture) {
    const int32_t u = cache->unit;
    if (texture->residency[u].resident) return;
    const uint32_t lo = rastTexMinAddress(u);
    const uint32_t hi = rastTexMaxAddress(u);
    const uint32_t line = lo + BANK_BOUNDARY;
    // The first free address after the highest texture, or the lowest address when the list is
    // empty.
    uint32_t end = cache->last
                       ? cache->last->residency[u].start_address + cache->last->mem_size
                       : lo;
    const RastTexInfo info = description(texture);
    const uint32_t need = rastTexMemRequired(LEVEL_MASK_ALL, &info);
    // Nothing could ever hold it (or the library takes no such description):
    // it stays out of memory, and selecting it sets no source.
    if (need == 0 || hi < lo || need > hi - lo) {
        trace_cache("CACHE: %u bytes fit nowhere in this unit's %u\n", need, hi - lo);
        return;
    }

    uint32_t address = 0;
    bool recount = false;
    // Example: with lo 0, end 0x1FF000 and need 0x2000 the texture would cross 0x200000, so it is
    // tried at 0x200000 instead.
    if (straddles(end, need, line)) {
        end = line;
        recount = true;  // moving up to the line leaves a gap below the texture
    }
    // Ordered so that unsigned arithmetic cannot wrap: an end above hi fails the first test
    // instead of making hi - end huge.
    if (end <= hi && hi - end >= need) {
        address = end;
        append_texture(cache, texture);
        trace_cache("CACHE: fit just fine at the end\n");
    } else {
        // The move up to the line is not used on this path, so that recount request is dropped.
        recount = false;
        trace_cache("CACHE: didn't fit at end: ");
        if (cache->gap_count != 0 && place_in_gap(cache, texture, need, line, &address)) {
            recount = true;
        } else {
            // Defragmenting only packs the list; the victim search then runs on the packed list.
            if (cache->gap_count >= DEFRAG_GAP_THRESHOLD) {
                defragment_texture_cache(cache);
                trace_cache("DEFRAGING....\n");
            }
            if (!replace_victim(cache, texture, need, line, &address, &recount)) {
                evict_from_bottom(cache, texture, need, lo);
                // evict_from_bottom has linked the texture at the front of the list, so it starts
                // at the lowest address.
                address = lo;
                recount = true;
            }
        }
    }

    texture->mem_size = need;
    TextureResidency& entry = texture->residency[u];
    entry.start_address = address;
    entry.resident = 1;
    // Placing counts as a use, so a texture just placed is the last candidate for replace_victim.
    entry.last_used = os_time_ms();
    // Counted only now that the texture's own address and size are in place.
    if (recount) cache->gap_count = count_gaps(cache);
    download(u, address, texture);
}

void select_texture(TextureCache* cache, TextureImage* texture) {
    TextureResidency& entry = texture->residency[cache->unit];
    if (!entry.resident) {
        trace_cache("Cache miss!!!!\n");
        place_texture(cache, texture);
        if (!entry.resident) return;  // fits nowhere: no source
    }
    const RastTexInfo info = description(texture);
    // The use time is updated after the source is set, so each hit keeps the texture from being
    // chosen by replace_victim.
    rastTexSource(cache->unit, entry.start_address, LEVEL_MASK_ALL, &info);
    entry.last_used = os_time_ms();
}

void refresh_texture(TextureCache* cache, TextureImage* texture) {
    const TextureResidency& entry = texture->residency[cache->unit];
    // A resident texture keeps its address; only its texels are sent again.
    if (entry.resident) download(cache->unit, entry.start_address, texture);
    else place_texture(cache, texture);
}

void release_texture(TextureCache* cache, TextureImage* texture) {
    unlink_texture(cache, texture);
    // Removing a texture can open a gap between its former neighbours.
    cache->gap_count = count_gaps(cache);
    free_texture_texels(texture);
    std::memset(texture, 0, sizeof *texture);
}
