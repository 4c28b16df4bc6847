// The TGA reader on arbitrary files with arbitrary format codes, alpha and
// mip level counts. A file read leaves a description the library can use
// and texels for the whole chain it describes, residency and size as they
// were; a refused one leaves the record untouched, byte for byte.
#include <cstring>

#include "texture/texture_image.h"
#include "tests/fuzz/fuzz_check.h"

// Where the texels read go, so reading them is not optimised away.
volatile uint32_t texel_sink;

namespace {

// Sides of the base level (log2) and levels of a chain from its codes.
struct Chain {
    int32_t log2_width, log2_height, levels;
};

Chain chain_of(const TextureImage& t) {
#if RIPLA_GEN == 2
    FUZZ_CHECK(t.large_lod >= 0 && t.large_lod <= t.small_lod && t.small_lod <= 8);
    FUZZ_CHECK(t.aspect >= 0 && t.aspect <= 6);
    const int32_t larger = 8 - t.large_lod;
    const int32_t lh_minus_lw = t.aspect - 3;
    const int32_t levels = t.small_lod - t.large_lod + 1;
#else
    FUZZ_CHECK(t.small_lod >= 0 && t.small_lod <= t.large_lod && t.large_lod <= 8);
    FUZZ_CHECK(t.aspect >= -3 && t.aspect <= 3);
    const int32_t larger = t.large_lod;
    const int32_t lh_minus_lw = -t.aspect;
    const int32_t levels = t.large_lod - t.small_lod + 1;
#endif
    const int32_t lw = lh_minus_lw > 0 ? larger - lh_minus_lw : larger;
    const int32_t lh = lh_minus_lw > 0 ? larger : larger + lh_minus_lw;
    FUZZ_CHECK(lw >= 0 && lh >= 0);
    return {lw, lh, levels};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const int32_t FORMATS[] = {10, 12, 13, 2, 0, -1, 11, 0x7fffffff};
    const int32_t format = FORMATS[data[0] % 8];
    const uint8_t alpha = data[1];
    // Mostly counts a chain can have, sometimes any.
    const uint8_t extra_levels = data[2] < 240 ? data[2] % 10 : data[2];
    const char* path = write_fuzz_input("texture.tga", data + 3, size - 3);

    TextureImage texture;
    std::memset(&texture, 0xa5, sizeof texture);
    texture.data = nullptr;
    TextureImage before;
    std::memcpy(&before, &texture, sizeof texture);

    const int result = load_tga_texture(path, &texture, format, alpha, extra_levels);
    FUZZ_CHECK(result == 0 || result == 1);
    if (result == 0) {
        FUZZ_CHECK(std::memcmp(&before, &texture, sizeof texture) == 0);
        return 0;
    }

    FUZZ_CHECK(texture.data != nullptr);
    FUZZ_CHECK(texture.mem_size == before.mem_size);
    FUZZ_CHECK(std::memcmp(texture.residency, before.residency, sizeof texture.residency) == 0);
    const int32_t expected_format =
        format == 12 || format == 13 ? format : (int32_t)TEXTURE_FORMAT_RGB_565;
    FUZZ_CHECK(texture.format == expected_format);
    const Chain chain = chain_of(texture);
    FUZZ_CHECK(chain.levels == extra_levels + 1);
    // Every texel of every level is there: the sanitizer sees a short block.
    uint32_t checksum = 0;
    size_t index = 0;
    for (int32_t k = 0; k < chain.levels; ++k) {
        const int32_t lw = chain.log2_width - k > 0 ? chain.log2_width - k : 0;
        const int32_t lh = chain.log2_height - k > 0 ? chain.log2_height - k : 0;
        const size_t texels = (size_t)1 << (lw + lh);
        for (size_t i = 0; i < texels; ++i) checksum += texture.data[index++];
    }
    // The reader's own size: header plus the base level's pixels.
    FUZZ_CHECK(size - 3 >= 18 + ((size_t)1 << (chain.log2_width + chain.log2_height)));
    texel_sink = checksum;
    free_texture_texels(&texture);
    return 0;
}
