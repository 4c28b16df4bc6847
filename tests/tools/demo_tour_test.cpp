// The demo tour (scripts/demo.txt) played headless on the virtual clock, as
// scripts/run.sh plays it: one capture per "# shot" line, each showing its
// feature; the contact sheet tool turns them into PNG files holding the
// captures' pixels exactly, right side up, and refuses a damaged capture
// without leaving a PNG behind.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture_image.h"
#include "app/run_program.h"
#include "app/scratch_run.h"

namespace {

std::vector<std::string> shot_names(const std::string& tour) {
    std::vector<std::string> names;
    std::istringstream lines(tour);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("# shot ", 0) == 0) names.push_back(line.substr(7));
    return names;
}

// Decoded by the library that wrote it; an empty image when it cannot be read.
Image read_png(const std::string& path) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return image;
    image.width = (int)png.width;
    image.height = (int)png.height;
    for (size_t k = 0; k + 2 < bytes.size(); k += 3) image.pixels.push_back({bytes[k], bytes[k + 1], bytes[k + 2]});
    return image;
}

bool same_pixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && differing_pixels(a, b) == 0;
}

using DemoTour = ScratchRun;

TEST_F(DemoTour, EachCaptureShowsItsFeatureAndTheSheetHoldsThemExactly) {
    const std::string tour = read_text((home / "scripts/demo.txt").string());
    const std::vector<std::string> names = shot_names(tour);
    ASSERT_GE(names.size(), 6u);
    const ProgramRun run = run_program(RIPLA_PROGRAM, {"-screencapture", "1"},
                                       {"RIPLA_FRAME_MS=20"}, tour, 360);
    ASSERT_EQ(run.exit_status, 0) << run.error;

    std::map<std::string, Image> shot;
    std::vector<std::string> args = {"demo"};
    for (size_t k = 0; k < names.size(); ++k) {
        const std::string file = "scrn" + std::to_string(k) + ".tga";
        shot[names[k]] = read_capture(file);
        ASSERT_GT(shot[names[k]].width, 0) << file;
        args.push_back(names[k]);
        args.push_back(file);
    }
    EXPECT_FALSE(std::filesystem::exists("scrn" + std::to_string(names.size()) + ".tga"))
        << "more captures than named shots";

    const Image& start = shot.at("start");
    for (const char* name : {"wireframe", "environment-map", "control-points", "bezier-reading",
                             "lighting-spin"})
        EXPECT_GT(differing_pixels(shot.at(name), start), 5000) << name;
    EXPECT_GT(brightness(shot.at("environment-specular")), brightness(shot.at("environment-map")));
    EXPECT_GT(count_pixels(shot.at("control-points"), pure_red), 100);
    const int green = count_pixels(shot.at("cracks-green"), pure_green);
    std::printf("green crack pixels: %d\n", green);
    EXPECT_GE(green, 500);

    std::filesystem::create_directory("demo");
    const ProgramRun sheet = run_program(RIPLA_CONTACT_SHEET, args, {}, "");
    ASSERT_EQ(sheet.exit_status, 0) << sheet.error;
    for (const std::string& name : names)
        EXPECT_TRUE(same_pixels(read_png("demo/" + name + ".png"), shot.at(name))) << name;
    const Image contact = read_png("demo/demo.png");
    EXPECT_GE(contact.width, 3 * start.width / 2);

    // A capture cut short or missing: a message naming it, and no PNG.
    {
        std::ofstream cut("cut.tga", std::ios::binary);
        const std::string whole = read_text("scrn0.tga");
        cut << whole.substr(0, whole.size() / 2);
    }
    std::filesystem::create_directory("bad");
    for (const char* file : {"cut.tga", "none.tga"}) {
        const ProgramRun bad = run_program(RIPLA_CONTACT_SHEET, {"bad", "start", "scrn0.tga", "x", file}, {}, "");
        EXPECT_EQ(bad.exit_status, 1) << file;
        EXPECT_NE(bad.error.find(file), std::string::npos) << bad.error;
        EXPECT_TRUE(folder_entries("bad").empty()) << file;
    }
}

}  // namespace
