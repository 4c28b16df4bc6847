// Turns the demo tour's captures (24-bit TGA, bottom row first) into PNG
// files anyone can open, right side up, and one contact sheet demo.png: the
// captures side by side at half size, each under its name in the console's
// own font. Every capture is read before anything is written, and each PNG
// goes to a temporary file renamed over the target only when complete.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/font.h"

namespace {

// Pixels are packed red, green, blue bytes, width * height * 3 of them.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

struct Shot {
    std::string name;
    Image image;
};

// The most captures on one sheet row; fewer shots make fewer columns.
constexpr int SHEET_COLUMNS = 3;
constexpr int LABEL_SCALE = 2;  // font texels per sheet pixel, each way
// The label band is the scaled font cell plus an 8-pixel margin.
constexpr int LABEL_HEIGHT = FONT_CELL_HEIGHT * LABEL_SCALE + 8;
// Pixels between cells and around the sheet's edge.
constexpr int GAP = 4;

// Only what the program writes: uncompressed true colour, 24 bits, no image id.
int read_capture(Image* out, const char* path, std::string* why) {
    // Returns 1 with out filled, or 0 with why set and out left unchanged.
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        *why = "cannot be opened";
        return 0;
    }
    uint8_t header[18] = {};
    // On a short header read ok is false, so the format check is skipped. The zero-size pixel read
    // below then leaves ok false and the file is reported cut short.
    bool ok = std::fread(header, 1, 18, file) == 18;
    // Sides are little-endian 16-bit fields: bytes 0x80, 0x02 give 640.
    const int width = header[12] | header[13] << 8, height = header[14] | header[15] << 8;
    // Accepts only a file with no image id (byte 0), no colour map (byte 1), image type 2 and
    // depth 24. Because the id and map are absent, the pixels start right after the header.
    if (ok && (header[0] != 0 || header[1] != 0 || header[2] != 2 || header[16] != 24 ||
               width == 0 || height == 0)) {
        *why = "is not a 24-bit uncompressed TGA capture";
        std::fclose(file);
        return 0;
    }
    std::vector<uint8_t> bytes(ok ? (size_t)width * height * 3 : 0);
    ok = ok && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!ok) {
        *why = "is cut short";
        return 0;
    }
    // Bit 5 of the descriptor marks a file stored top row first.
    const bool top_first = (header[17] & 0x20) != 0;
    out->width = width;
    out->height = height;
    out->rgb.resize(bytes.size());
    for (int y = 0; y < height; ++y) {
        // A bottom-first file of height 4 fills output row 0 from stored row 3.
        const uint8_t* row = &bytes[(size_t)(top_first ? y : height - 1 - y) * width * 3];
        uint8_t* to = &out->rgb[(size_t)y * width * 3];
        for (int x = 0; x < width; ++x) {
            // Stored order is blue, green, red, and it is swapped to red, green, blue.
            to[3 * x] = row[3 * x + 2];
            to[3 * x + 1] = row[3 * x + 1];
            to[3 * x + 2] = row[3 * x];
        }
    }
    return 1;
}

int write_png(const std::string& path, const Image& image) {
    // Everything is written to path + ".part" first, so a failure never leaves a partial file at
    // path.
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Kept across libpng's longjmp on a failure.
    volatile bool ok = info != nullptr;
    // setjmp returns 0 on the first pass. libpng's error handler jumps back with a nonzero value,
    // which lands in the else branch.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, &image.rgb[(size_t)y * image.width * 3]);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // A failed close also counts as a failed write.
    ok = std::fclose(file) == 0 && ok;
    // The rename happens only when every step succeeded, otherwise the partial file is removed.
    // The target path therefore keeps what it held before or gets a complete PNG.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}

// Text in the console font, white, upper-cased; characters the font lacks are spaces.
void draw_label(Image* sheet, int left, int top, const std::string& text) {
    int x = left;
    for (char c : text) {
        // Upper-cased by hand for ASCII letters only.
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        int glyph = -1;
        // Linear search through the font's character list; if a character repeats, the last match
        // wins.
        for (int k = 0; k < FONT_GLYPH_COUNT; ++k)
            if (FONT_CHARACTERS[k] == c) glyph = k;
        if (glyph >= 0) {
            // Top-left texel of the glyph's cell in the font texture, from its row and column in
            // the glyph grid.
            const int gx = glyph % FONT_GLYPHS_PER_ROW * FONT_CELL_WIDTH;
            const int gy = glyph / FONT_GLYPHS_PER_ROW * FONT_CELL_HEIGHT;
            for (int v = 0; v < FONT_CELL_HEIGHT * LABEL_SCALE; ++v)
                for (int u = 0; u < FONT_CELL_WIDTH * LABEL_SCALE; ++u) {
                    const int px = x + u, py = top + v;
                    // Clips only on the right and bottom; callers always pass a left and top
                    // inside the sheet.
                    if (px >= sheet->width || py >= sheet->height) continue;
                    // Dividing by LABEL_SCALE makes each font texel cover a 2 x 2 block of sheet
                    // pixels.
                    const int texel = (gy + v / LABEL_SCALE) * FONT_TEXTURE_WIDTH + gx + u / LABEL_SCALE;
                    if (FONT_BITMAP[texel] == 0) continue;
                    uint8_t* p = &sheet->rgb[((size_t)py * sheet->width + px) * 3];
                    p[0] = p[1] = p[2] = 255;
                }
        }
        // Advances even when the glyph is missing, which leaves a blank space.
        x += FONT_CELL_WIDTH * LABEL_SCALE;
    }
}

// Each capture at half size (2 x 2 averages) under its label, three to a row.
Image make_sheet(const std::vector<Shot>& shots) {
    // Every cell takes the largest half-size width and height among the shots.
    int cell_width = 0, cell_height = 0;
    for (const Shot& shot : shots) {
        cell_width = std::max(cell_width, shot.image.width / 2);
        cell_height = std::max(cell_height, shot.image.height / 2);
    }
    // Seven shots give 3 columns and (7 + 2) / 3 = 3 rows. main always passes at least one shot,
    // so columns is at least 1.
    const int columns = std::min<int>(SHEET_COLUMNS, (int)shots.size());
    const int rows = ((int)shots.size() + columns - 1) / columns;
    Image sheet;
    // For 640 x 480 captures a cell is 320 x 240, and three columns make 3 * 324 + 4 = 976 pixels.
    sheet.width = columns * (cell_width + GAP) + GAP;
    sheet.height = rows * (cell_height + LABEL_HEIGHT + GAP) + GAP;
    // Fills the whole sheet with dark grey 40 before any cell is drawn.
    sheet.rgb.assign((size_t)sheet.width * sheet.height * 3, 40);
    for (size_t k = 0; k < shots.size(); ++k) {
        const Image& from = shots[k].image;
        const int left = GAP + (int)(k % columns) * (cell_width + GAP);
        const int top = GAP + (int)(k / columns) * (cell_height + LABEL_HEIGHT + GAP);
        draw_label(&sheet, left + 4, top + 4, shots[k].name);
        // Integer halving drops a capture's last row or column when that side is odd.
        for (int y = 0; y < from.height / 2; ++y)
            for (int x = 0; x < from.width / 2; ++x)
                for (int c = 0; c < 3; ++c) {
                    auto at = [&](int dx, int dy) {
                        return (int)from.rgb[((size_t)(2 * y + dy) * from.width + 2 * x + dx) * 3 + c];
                    };
                    // Adding 2 rounds the mean to the nearest value: 1, 2, 2, 2 gives (7 + 2) / 4
                    // = 2.
                    sheet.rgb[((size_t)(top + LABEL_HEIGHT + y) * sheet.width + left + x) * 3 + c] =
                        (uint8_t)((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
                }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    // Needs the program name, the folder and whole name/capture pairs, so argc is even and at
    // least 4.
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: contact_sheet OUT_DIR NAME CAPTURE.tga [NAME CAPTURE.tga ...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<Shot> shots;
    for (int k = 2; k + 1 < argc; k += 2) {
        Shot shot{argv[k], {}};
        std::string why;
        // An empty name, or one with '/', is refused so that each PNG lands directly in the
        // folder.
        if (shot.name.empty() || shot.name.find('/') != std::string::npos) {
            std::fprintf(stderr, "contact_sheet: bad name '%s'\n", argv[k]);
            return 1;
        }
        // Every capture is read, and any failure stops the run, before any PNG is written.
        if (!read_capture(&shot.image, argv[k + 1], &why)) {
            std::fprintf(stderr, "contact_sheet: %s %s\n", argv[k + 1], why.c_str());
            return 1;
        }
        shots.push_back(std::move(shot));
    }
    // Writes one PNG per shot and then the sheet. A failure stops at once, and the PNGs already
    // written stay.
    for (const Shot& shot : shots) {
        const std::string path = folder + "/" + shot.name + ".png";
        if (!write_png(path, shot.image)) {
            std::fprintf(stderr, "contact_sheet: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string sheet = folder + "/demo.png";
    if (!write_png(sheet, make_sheet(shots))) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", sheet.c_str());
        return 1;
    }
    return 0;
}
