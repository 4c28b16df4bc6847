// Reading an uncompressed TGA file into a texture's mip chain.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "texture/mip_levels.h"
#include "texture/texel_packing.h"
#include "texture/texture_image.h"

namespace {

constexpr size_t HEADER_BYTES = 18;
constexpr uint8_t FIRST_RUN_LENGTH_TYPE = 9;
constexpr int32_t MAX_SIDE_LOG2 = 8;
constexpr int32_t MAX_ASPECT_LOG2 = 3;  // sides differ by at most a factor of 8
constexpr uint32_t MAX_COLOUR_MAP_ENTRIES = 256;
constexpr uint8_t COLOUR_MAP_ENTRY_BITS = 24;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

template <typename T>
std::unique_ptr<T[]> allocate(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

uint16_t word_at(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }

// Position of the highest set bit; 0 for 0 and 1.
int32_t highest_bit(uint32_t value) {
    int32_t bit = 0;
    while (value >>= 1) ++bit;
    return bit;
}

bool read_exactly(FILE* f, void* out, size_t bytes) { return std::fread(out, 1, bytes, f) == bytes; }

// The base level from the pixel data after the header; false on a short
// read, an unknown depth or a colour map the reader cannot use.
bool read_base_level(WorkPixel* base, FILE* f, const uint8_t* header, uint32_t pixels,
                     uint8_t alpha) {
    const uint8_t depth = header[16];
    if (depth == 8) {
        const uint8_t map_type = header[1];
        const uint32_t map_length = word_at(header + 5);
        const uint8_t entry_bits = header[7];
        if (map_type == 0 || entry_bits != COLOUR_MAP_ENTRY_BITS || map_length > MAX_COLOUR_MAP_ENTRIES)
            return false;
        // Indexes past the stored entries read black, as they always have:
        // such files exist and must keep loading.
        uint8_t map[MAX_COLOUR_MAP_ENTRIES * 3] = {};
        if (!read_exactly(f, map, map_length * 3)) return false;
        auto indexes = allocate<uint8_t>(pixels);
        if (!indexes || !read_exactly(f, indexes.get(), pixels)) return false;
        for (uint32_t i = 0; i < pixels; ++i) {
            const uint8_t* entry = map + uint32_t(indexes[i]) * 3;
            base[i] = WorkPixel{entry[0], entry[1], entry[2], alpha};
        }
        return true;
    }
    if (depth != 16 && depth != 24 && depth != 32) return false;
    const uint32_t stride = depth / 8;
    auto bytes = allocate<uint8_t>(size_t(pixels) * stride);
    if (!bytes || !read_exactly(f, bytes.get(), size_t(pixels) * stride)) return false;
    for (uint32_t i = 0; i < pixels; ++i) {
        const uint8_t* p = bytes.get() + size_t(i) * stride;
        if (depth == 16) {
            const uint16_t w = word_at(p);
            base[i] = WorkPixel{uint8_t((w & 31) * 8), uint8_t(((w >> 5) & 31) * 8),
                                uint8_t(((w >> 10) & 31) * 8), alpha};
        } else {
            base[i] = WorkPixel{p[0], p[1], p[2], depth == 32 ? p[3] : alpha};
        }
    }
    return true;
}

}  // namespace

int load_tga_texture(const char* path, TextureImage* texture, int32_t format, uint8_t alpha,
                     uint8_t extra_levels) {
    File f(std::fopen(path, "rb"));
    if (!f) return 0;
    uint8_t header[HEADER_BYTES];
    if (!read_exactly(f.get(), header, HEADER_BYTES)) return 0;

    const uint32_t width = word_at(header + 12);
    const uint32_t height = word_at(header + 14);
    const int32_t lw = highest_bit(width);
    const int32_t lh = highest_bit(height);
    if (header[2] >= FIRST_RUN_LENGTH_TYPE) return 0;
    if (lw > MAX_SIDE_LOG2 || lh > MAX_SIDE_LOG2 || width != 1u << lw || height != 1u << lh)
        return 0;
    // Shapes the library has no codes for: more than 8:1, or levels past 1 x 1.
    if (lw - lh > MAX_ASPECT_LOG2 || lh - lw > MAX_ASPECT_LOG2) return 0;
    if (extra_levels > (lw > lh ? lw : lh)) return 0;

    const uint32_t chain_pixels = mip_chain_pixels(width, height, extra_levels);
    auto chain = allocate<WorkPixel>(chain_pixels);
    if (!chain) return 0;
    if (!read_base_level(chain.get(), f.get(), header, width * height, alpha)) return 0;
    f.reset();

    build_mip_levels(chain.get(), width, height, extra_levels);
    const int32_t code = texel_format_code(format);
    uint16_t* texels = allocate_texels(chain_pixels);
    if (!texels) return 0;
    for (uint32_t i = 0; i < chain_pixels; ++i) texels[i] = pack_texel(chain[i], code);

    const MipCodes codes = mip_codes(lw, lh, extra_levels);
    texture->small_lod = codes.small_lod;
    texture->large_lod = codes.large_lod;
    texture->aspect = codes.aspect;
    texture->format = code;
    texture->data = texels;
    texture->owns_data = 1;
    return 1;
}
