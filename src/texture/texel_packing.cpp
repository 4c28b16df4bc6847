/*
 * Maps a requested format code to one of the three supported codes, and packs an 8-bit working
 * pixel into a 16-bit texel by keeping the top bits of each channel.
 */
#include "texture/texel_packing.h"

#include "texture/texture_image.h"

int32_t texel_format_code(int32_t requested) {
    if (requested == TEXTURE_FORMAT_ARGB_4444 || requested == TEXTURE_FORMAT_ALPHA_INTENSITY_88)
        return requested;
    return TEXTURE_FORMAT_RGB_565;
}

uint16_t pack_texel(WorkPixel p, int32_t format) {
    switch (format) {
    case TEXTURE_FORMAT_ARGB_4444:
        return uint16_t(((p.alpha >> 4) << 12) | ((p.red >> 4) << 8) | ((p.green >> 4) << 4) |
                        (p.blue >> 4));
    case TEXTURE_FORMAT_ALPHA_INTENSITY_88:
        return uint16_t((p.alpha << 8) | p.red);
    default:
        // Example: red 255, green 128, blue 0 gives (31 << 11) | (32 << 5) | 0 = 0xFC00.
        return uint16_t(((p.red >> 3) << 11) | ((p.green >> 2) << 5) | (p.blue >> 3));
    }
}
