// The last frame of a replay as a picture: RGB565 rows, top down, written as
// an 8-bit binary PPM. Shared by rast-replay and gl-replay so both sides of
// a comparison write the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

inline int write_ppm(const char* path, const std::vector<uint16_t>& pixels, int32_t width,
                     int32_t height) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = pixels[size_t(y) * size_t(width) + size_t(x)];
            const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
            row[size_t(x) * 3] = uint8_t(r << 3 | r >> 2);
            row[size_t(x) * 3 + 1] = uint8_t(g << 2 | g >> 4);
            row[size_t(x) * 3 + 2] = uint8_t(b << 3 | b >> 2);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}
