/*
 * Keeps two small global caches, one of decoded textures and one of fog lookup tables, and evicts
 * the least recently used entry from either by one shared use clock. decoded_texture checks a
 * view, finds an entry with the same memory, size, format, shape and level offsets, and on a new
 * epoch compares the saved source bytes with memory, decoding again only if they differ.
 * fog_lookup matches whole intensity tables byte for byte and fills each new table from
 * fog_intensity_at. Both call drain before evicting, because returned pointers lead into entries.
 */
#include "platform/rast/core/texel_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/rast/core/depth_encoding.h"

namespace rast {
namespace {

// Reaching either count makes the next miss drain and then drop the entry with the smallest
// last_use.
enum : int32_t { MAX_DECODED_TEXTURES = 32, MAX_FOG_TABLES = 8 };

// raw lets memory_matches spot changed texture memory; texels holds every level back to back, and
// levels.texels points into it.
struct DecodedEntry {
    TextureView view{};
    uint64_t epoch = 0;
    uint64_t last_use = 0;
    std::vector<uint8_t> raw;       // the bytes the texels were decoded from
    std::vector<uint32_t> texels;
    TextureLevels levels{};
};

struct FogEntry {
    uint8_t table[FOG_TABLE_SIZE];
    uint64_t last_use;
    alignas(32) int32_t lut[FOG_LUT_SIZE];
};

// Entries sit behind unique_ptr, so pointers handed out stay valid when the vector grows or
// another entry is erased.
std::vector<std::unique_ptr<DecodedEntry>> g_textures;
std::vector<std::unique_ptr<FogEntry>> g_fog;
// Bumped once per lookup in either cache, so a larger last_use means a more recent use.
uint64_t g_use_clock = 0;

const uint32_t BLANK_TEXEL[LEVEL_TABLE_SIZE] = {};

// Masks and bases stay zero, so any coordinate reads the one zero texel.
TextureLevels make_blank() {
    TextureLevels l{};
    l.texels = BLANK_TEXEL;
    l.level_count = 1;
    l.lod_offset = 0.0f;
    for (int32_t k = 0; k < LEVEL_TABLE_SIZE; ++k) {
        l.scale_s[k] = 256.0f;
        l.scale_t[k] = 256.0f;
    }
    return l;
}
const TextureLevels BLANK_LEVELS = make_blank();

int32_t level_log2(int32_t log2_size, int32_t k) { return std::max(0, log2_size - k); }

uint32_t level_bytes(const TextureView& v, int32_t k) {
    // Each side stops halving at one texel: a 256x64 view at level 7 has 2x1 texels, so 2 bytes in
    // format 2 and 4 bytes otherwise.
    const uint32_t texels = 1u << (level_log2(v.log2_width, k) + level_log2(v.log2_height, k));
    return texels * (v.format == 2 ? 1u : 2u);
}

// A view is sampled only when every level lies in its memory.
bool view_is_valid(const TextureView& v) {
    const bool format_ok = v.format == 2 || v.format == 10 || v.format == 12 || v.format == 13;
    if (!(v.memory && format_ok && v.log2_width >= 0 && v.log2_width <= 8 && v.log2_height >= 0 &&
          v.log2_height <= 8 && v.level_count >= 1 && v.level_count <= MAX_TEXTURE_LEVELS))
        return false;
    for (int32_t k = 0; k < v.level_count; ++k)
        if (uint64_t(v.level_offset[k]) + level_bytes(v, k) > v.memory_size) return false;
    return true;
}

bool same_view(const TextureView& a, const TextureView& b) {
    if (a.memory != b.memory || a.memory_size != b.memory_size || a.format != b.format || a.log2_width != b.log2_width ||
        a.log2_height != b.log2_height || a.level_count != b.level_count)
        return false;
    for (int32_t k = 0; k < a.level_count; ++k)
        if (a.level_offset[k] != b.level_offset[k]) return false;
    return true;
}

// Channels widen to 8 bits by repeating their high bits.
uint32_t decode_texel(int32_t format, const uint8_t* p) {
    uint32_t r, g, b, a;
    if (format == 2) {
        r = g = b = a = p[0];
    } else {
        // Two bytes, low byte first.
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        if (format == 10) {
            r = (v >> 11) & 31;
            g = (v >> 5) & 63;
            b = v & 31;
            // Repeating the top bits maps 31 to 255 and 16 to 132, so full scale stays full.
            r = r << 3 | r >> 2;
            g = g << 2 | g >> 4;
            b = b << 3 | b >> 2;
            a = 255;
        } else if (format == 12) {
            // Times 17 maps 4-bit 15 to 255.
            a = (v >> 12) * 17;
            r = ((v >> 8) & 15) * 17;
            g = ((v >> 4) & 15) * 17;
            b = (v & 15) * 17;
        } else {  // 13: alpha high byte, intensity low
            a = v >> 8;
            r = g = b = v & 255;
        }
    }
    return r | g << 8 | b << 16 | a << 24;
}

void decode(DecodedEntry& e) {
    const TextureView& v = e.view;
    size_t total_bytes = 0, total_texels = 0;
    for (int32_t k = 0; k < v.level_count; ++k) {
        total_bytes += level_bytes(v, k);
        total_texels += size_t(1) << (level_log2(v.log2_width, k) + level_log2(v.log2_height, k));
    }
    e.raw.resize(total_bytes);
    e.texels.resize(total_texels);
    TextureLevels& l = e.levels;
    // Reset first, so no field from an earlier decode of the same entry survives.
    l = TextureLevels{};
    l.level_count = v.level_count;
    const int32_t max_log2 = std::max(v.log2_width, v.log2_height);
    // A texture whose larger side is 256 gets 0; one whose larger side is 64 gets -2.
    l.lod_offset = float(max_log2 - 8);
    size_t byte_at = 0, texel_at = 0;
    const int32_t bytes_per_texel = v.format == 2 ? 1 : 2;
    for (int32_t k = 0; k < LEVEL_TABLE_SIZE; ++k) {
        // Table entries past the last level repeat that level's size and base, so every index
        // stays inside texels.
        const int32_t level = std::min(k, v.level_count - 1);
        const int32_t wl = level_log2(v.log2_width, level), hl = level_log2(v.log2_height, level);
        if (k < v.level_count) {
            const uint32_t bytes = level_bytes(v, k);
            const uint8_t* src = v.memory + v.level_offset[k];
            std::memcpy(e.raw.data() + byte_at, src, bytes);
            const size_t count = size_t(1) << (wl + hl);
            for (size_t i = 0; i < count; ++i)
                e.texels[texel_at + i] = decode_texel(v.format, src + i * bytes_per_texel);
            l.base[k] = int32_t(texel_at);
            byte_at += bytes;
            texel_at += count;
        } else {
            l.base[k] = l.base[level];
        }
        l.width_mask[k] = (1 << wl) - 1;
        l.height_mask[k] = (1 << hl) - 1;
        l.width_log2[k] = wl;
        // 8-bit-fraction texels per coordinate unit: the larger side of
        // level 0 spans 256 units.
        l.scale_s[k] = float(1 << wl) * float(1 << max_log2) / float(1 << v.log2_width);
        l.scale_t[k] = float(1 << hl) * float(1 << max_log2) / float(1 << v.log2_height);
    }
    l.texels = e.texels.data();
}

// Walks the levels in the same order decode copied them into raw.
bool memory_matches(const DecodedEntry& e) {
    size_t byte_at = 0;
    for (int32_t k = 0; k < e.view.level_count; ++k) {
        const uint32_t bytes = level_bytes(e.view, k);
        if (std::memcmp(e.raw.data() + byte_at, e.view.memory + e.view.level_offset[k], bytes) != 0)
            return false;
        byte_at += bytes;
    }
    return true;
}

}  // namespace

const TextureLevels* decoded_texture(const TextureView& view, uint64_t epoch, DrainFn drain) {
    if (!view_is_valid(view)) return &BLANK_LEVELS;
    ++g_use_clock;
    for (auto& e : g_textures) {
        if (!same_view(e->view, view)) continue;
        e->last_use = g_use_clock;
        // The source bytes are compared only once per epoch, so later lookups in that epoch skip
        // the compare.
        if (e->epoch != epoch) {
            // Nothing queued reads this entry in the new epoch yet.
            if (!memory_matches(*e)) decode(*e);
            e->epoch = epoch;
        }
        return &e->levels;
    }
    if (g_textures.size() >= MAX_DECODED_TEXTURES) {
        // Draining first means no queued primitive still reads the entry being erased.
        drain();
        auto oldest = std::min_element(g_textures.begin(), g_textures.end(),
                                       [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
        g_textures.erase(oldest);
    }
    auto e = std::make_unique<DecodedEntry>();
    e->view = view;
    e->epoch = epoch;
    e->last_use = g_use_clock;
    decode(*e);
    g_textures.push_back(std::move(e));
    return &g_textures.back()->levels;
}

double fog_intensity_at(const uint8_t table[FOG_TABLE_SIZE], double w) {
    // w of 1 or less, and NaN, give the first entry.
    if (!(w > 1.0)) return table[0];
    const double position = 4.0 * std::log2(w);
    // Reached for w of at least 2^15.75; below that, i is at most 62, so i + 1 stays in the table.
    if (position >= 63.0) return table[63];
    int32_t i = int32_t(std::floor(position));
    // For w = 2: position 4, i = 4, w0 = 2, w1 = 2^1.25, f = 0, giving table[4].
    double w0 = std::exp2(i / 4.0), w1 = std::exp2((i + 1) / 4.0);
    // log2 may land a hair off an entry; keep w inside [w0, w1].
    if (w < w0 && i > 0) {
        --i;
        w1 = w0;
        w0 = std::exp2(i / 4.0);
    }
    const double f = std::clamp((w - w0) / (w1 - w0), 0.0, 1.0);
    return table[i] + (table[i + 1] - table[i]) * f;
}

const int32_t* fog_lookup(const uint8_t table[FOG_TABLE_SIZE], DrainFn drain) {
    ++g_use_clock;
    for (auto& e : g_fog) {
        if (std::memcmp(e->table, table, FOG_TABLE_SIZE) == 0) {
            e->last_use = g_use_clock;
            return e->lut;
        }
    }
    if (g_fog.size() >= MAX_FOG_TABLES) {
        // Drained before erase for the same reason as the texture cache.
        drain();
        auto oldest = std::min_element(g_fog.begin(), g_fog.end(),
                                       [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
        g_fog.erase(oldest);
    }
    auto e = std::make_unique<FogEntry>();
    std::memcpy(e->table, table, FOG_TABLE_SIZE);
    e->last_use = g_use_clock;
    for (int32_t j = 0; j < FOG_LUT_SIZE; ++j) {
        // The middle of the bucket of depth codes j << 4 .. (j << 4) + 15.
        const int32_t code = (j << FOG_LUT_SHIFT) + (1 << (FOG_LUT_SHIFT - 1));
        const float w = std::bit_cast<float>(W_ONE_BITS + (code << W_MANTISSA_DROP));
        const int32_t f = int32_t(std::lround(fog_intensity_at(table, w)));
        // Stretches 0..255 to 0..256: 127 stays 127, 128 becomes 129, 255 becomes 256.
        e->lut[j] = f + (f >> 7);
    }
    g_fog.push_back(std::move(e));
    return g_fog.back()->lut;
}

}  // namespace rast
