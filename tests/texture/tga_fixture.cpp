/*
 * Builds small TGA images in memory and writes them, optionally cut short, to a temporary file
 * named by process id.
 */
#include "texture/tga_fixture.h"

#include <unistd.h>

#include <cstdio>

TgaFile tga_header(uint16_t width, uint16_t height, uint8_t depth) {
    TgaFile f;
    // Image type 2 is uncompressed true-colour; width and height are stored low byte first.
    f.header[2] = 2;
    f.header[12] = uint8_t(width);
    f.header[13] = uint8_t(width >> 8);
    f.header[14] = uint8_t(height);
    f.header[15] = uint8_t(height >> 8);
    f.header[16] = depth;
    return f;
}

TgaFile uniform_tga(uint16_t width, uint16_t height, uint8_t red, uint8_t green, uint8_t blue) {
    TgaFile f = tga_header(width, height, 24);
    // Each pixel is stored blue, green, red, in TGA byte order.
    for (uint32_t i = 0; i < uint32_t(width) * height; ++i) f.body.insert(f.body.end(), {blue, green, red});
    return f;
}

std::string write_tga(const TgaFile& file, size_t cut) {
    const std::string path = "/tmp/ripla-texture-test-" + std::to_string(getpid()) + ".tga";
    std::vector<uint8_t> bytes(file.header, file.header + sizeof file.header);
    bytes.insert(bytes.end(), file.body.begin(), file.body.end());
    // A cut at or past the full length keeps every byte.
    if (cut < bytes.size()) bytes.resize(cut);
    FILE* out = std::fopen(path.c_str(), "wb");
    // On a failed open the path is still returned, with nothing written.
    if (out) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}
