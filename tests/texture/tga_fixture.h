// TGA files for the tests, written to a temporary file per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TgaFile {
    uint8_t header[18] = {};
    std::vector<uint8_t> body;  // colour map and pixels, as stored
};

// An uncompressed true-colour header of the given sides and depth.
TgaFile tga_header(uint16_t width, uint16_t height, uint8_t depth);
// Pixels of 24 bits, blue, green, red; all of one colour.
TgaFile uniform_tga(uint16_t width, uint16_t height, uint8_t red, uint8_t green, uint8_t blue);
// Writes the file (its first `cut` bytes when cut is given) and returns its path.
std::string write_tga(const TgaFile& file, size_t cut = SIZE_MAX);
