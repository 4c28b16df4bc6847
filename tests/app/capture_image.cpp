/*
 * Reads an 18-byte-header, 24-bit screen capture into a top-row-first RGB image. It also measures
 * captures: it counts pixels that pass a test, counts pixels that differ between two images, and
 * sums brightness.
 */
#include "app/capture_image.h"

#include <cstdio>

Image read_capture(const std::string& path) {
    Image image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return image;
    uint8_t header[18];
    if (std::fread(header, 1, 18, file) == 18) {
        const int width = header[12] | header[13] << 8;
        const int height = header[14] | header[15] << 8;
        std::vector<uint8_t> bytes((size_t)width * height * 3);
        // A short pixel read leaves the image empty, but the file is still closed below.
        if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size()) {
            image.width = width;
            image.height = height;
            image.pixels.resize((size_t)width * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Output row y comes from file row height - 1 - y, and each pixel's bytes swap
                    // from blue-green-red to red-green-blue.
                    const uint8_t* p = &bytes[((size_t)(height - 1 - y) * width + x) * 3];
                    image.pixels[(size_t)y * width + x] = {p[2], p[1], p[0]};
                }
        }
    }
    std::fclose(file);
    return image;
}

int count_pixels(const Image& image, bool (*test)(Rgb)) {
    int count = 0;
    for (Rgb p : image.pixels) count += test(p);
    return count;
}

int differing_pixels(const Image& a, const Image& b) {
    // Images with different pixel counts give -1 instead of a count.
    if (a.pixels.size() != b.pixels.size()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        count += a.pixels[i].r != b.pixels[i].r || a.pixels[i].g != b.pixels[i].g ||
                 a.pixels[i].b != b.pixels[i].b;
    return count;
}

long brightness(const Image& image) {
    long sum = 0;
    // The sum ranges from 0 to 765 per pixel.
    for (Rgb p : image.pixels) sum += p.r + p.g + p.b;
    return sum;
}

bool pure_green(Rgb p) { return p.g >= 120 && p.r < 30 && p.b < 30; }
bool pure_red(Rgb p) { return p.r >= 120 && p.g < 30 && p.b < 30; }
