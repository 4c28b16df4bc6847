// Whole-program runs, headless, on a user's surface file: a dome of four
// Bezier patches meeting at a pole, its pole toward the viewer. Opened by
// name or by a drop, it is framed and lit; the pole is lit like the rest;
// turned inside out it shows only with two-sided drawing; a file that cannot
// be read is named with its line and changes nothing; R brings the start
// view back; L and S work on the opened file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/capture_image.h"
#include "app/run_program.h"
#include "app/scratch_run.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

// The dome's control points, patch by patch, row by row: rows run from the
// pole (all four points the same) to the rim, 30 degrees apart; columns go
// round a quarter each, 30 degrees apart. outward: facing the viewer.
std::vector<std::vector<float>> dome_points(bool outward) {
    std::vector<std::vector<float>> points;
    const double degree = 3.14159265358979 / 180.0;
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) {
                const int j = outward ? 3 - k : k;
                const double theta = 30 * i * degree, phi = (90 * q + 30 * j) * degree;
                points.push_back({(float)(std::sin(theta) * std::cos(phi)), (float)-std::cos(theta),
                                  (float)(std::sin(theta) * std::sin(phi))});
            }
    return points;
}

std::string point_text(const std::vector<float>& p) {
    char line[96];
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g", p[0], p[1], p[2]);
    return line;
}

std::string dome_bpt(bool outward) {
    const auto points = dome_points(outward);
    std::string text = "4\n";
    for (size_t k = 0; k < points.size(); ++k) {
        if (k % 16 == 0) text += "3 3\n";
        text += point_text(points[k]) + "\n";
    }
    return text;
}

std::string dome_obj() {
    const auto points = dome_points(true);
    std::string text;
    for (const auto& p : points) text += "v " + point_text(p) + "\n";
    text += "cstype bezier\ndeg 3 3\n";
    for (int q = 0; q < 4; ++q) {
        text += "surf 0 1 0 1";
        for (int k = 1; k <= 16; ++k) {
            text += ' ';
            text += std::to_string(q * 16 + k);
        }
        text += "\nparm u 0 1\nparm v 0 1\nend\n";
    }
    return text;
}

bool drawn(Rgb p) { return p.r + p.g + p.b > 0; }  // the background is black
double level(Rgb p) { return (p.r + p.g + p.b) / 3.0; }

struct Look {
    double coverage;    // drawn pixels over all pixels
    double brightness;  // mean level of the drawn pixels
    int left, top, right, bottom;  // the drawn pixels' bounds
};

Look look(const Image& image) {
    Look l = {0, 0, image.width, image.height, -1, -1};
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgb p = image.pixels[(size_t)y * image.width + x];
            if (!drawn(p)) continue;
            ++count;
            sum += level(p);
            l.left = std::min(l.left, x), l.right = std::max(l.right, x);
            l.top = std::min(l.top, y), l.bottom = std::max(l.bottom, y);
        }
    l.coverage = count / (double)std::max<size_t>(1, image.pixels.size());
    l.brightness = count ? sum / count : 0.0;
    return l;
}

// The largest amount by which a disc of the given radius is darker in
// image a than in image b, over the discs whose surroundings (margin pixels
// all round) are drawn in both, so the rim and the background never count.
double most_darkened_disc(const Image& a, const Image& b, int radius, int margin) {
    auto at = [](const Image& image, int x, int y) {
        return image.pixels[(size_t)y * image.width + x];
    };
    double most = 0;
    for (int cy = margin; cy < a.height - margin; cy += 2)
        for (int cx = margin; cx < a.width - margin; cx += 2) {
            bool inside = true;
            for (int y = -margin; y <= margin && inside; y += 2)
                for (int x = -margin; x <= margin && inside; x += 2)
                    inside = x * x + y * y > margin * margin ||
                             (drawn(at(a, cx + x, cy + y)) && drawn(at(b, cx + x, cy + y)));
            if (!inside) continue;
            double difference = 0;
            int count = 0;
            for (int y = -radius; y <= radius; ++y)
                for (int x = -radius; x <= radius; ++x)
                    if (x * x + y * y <= radius * radius) {
                        difference += level(at(b, cx + x, cy + y)) - level(at(a, cx + x, cy + y));
                        ++count;
                    }
            most = std::max(most, difference / count);
        }
    return most;
}

class UserFile : public ScratchRun {
protected:
    // Runs the program with these arguments and script; every capture it
    // made, in order.
    std::vector<Image> run(const std::vector<std::string>& args, const std::string& script,
                           std::string* error = nullptr) {
        for (int i = 0; i < 8; ++i) std::remove(("scrn" + std::to_string(i) + ".tga").c_str());
        std::vector<std::string> all = {"-res", "640x480", "-screencapture", "1"};
        all.insert(all.end(), args.begin(), args.end());
        const ProgramRun result = run_program(RIPLA_PROGRAM, all, {"RIPLA_FRAME_MS=20"}, script);
        EXPECT_EQ(result.exit_status, 0) << result.error;
        if (error) *error = result.error;
        std::vector<Image> shots;
        for (int i = 0;; ++i) {
            Image shot = read_capture("scrn" + std::to_string(i) + ".tga");
            if (shot.width == 0) break;
            EXPECT_EQ(shot.width, WIDTH);
            shots.push_back(shot);
        }
        return shots;
    }
};

// Taken after the first frames, before anything moves.
const char* FIRST_SHOT = "key Enter\nframes 2\n";

TEST_F(UserFile, OpenedFilesAreFramedAndLitFromTheViewersSide) {
    write_text("dome.bpt", dome_bpt(true));
    write_text("dome.obj", dome_obj());
    struct Case {
        const char* how;
        std::vector<std::string> args;
        std::string script;
        double least_coverage;
    };
    const Case cases[] = {
        {".bpt named", {"dome.bpt"}, FIRST_SHOT, 0.10},
        {".obj dropped", {}, std::string("frames 1\ndrop ") + folder.path + "/dome.obj\n" + FIRST_SHOT,
         0.10},
        // The shipped scene as a user's file: all of it in view, the near
        // surfaces no longer filling the frame.
        {"Ripla's own named", {"data/ripla.txt"}, FIRST_SHOT, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const auto shots = run(c.args, c.script);
        ASSERT_EQ(shots.size(), 1u);
        const Look l = look(shots[0]);
        std::printf("%s: %.1f%% of the frame, mean level %.1f, bounds %d,%d..%d,%d\n", c.how,
                    l.coverage * 100, l.brightness, l.left, l.top, l.right, l.bottom);
        EXPECT_GE(l.coverage, c.least_coverage);
        EXPECT_LE(l.coverage, 0.85);
        // Whole: clear of every edge of the frame.
        EXPECT_GT(l.left, 0);
        EXPECT_GT(l.top, 0);
        EXPECT_LT(l.right, WIDTH - 1);
        EXPECT_LT(l.bottom, HEIGHT - 1);
        // Lit where the camera looks; from behind it measured about 25.
        EXPECT_GE(l.brightness, 70.0);
    }
}

// Zero control normals at the pole left a dark blotch there: the shading
// from the control normals, much darker there than the shading from the
// tessellated surface's own normals (C), which a pole does not trouble.
TEST_F(UserFile, APoleIsLitLikeItsNeighbours) {
    write_text("dome.bpt", dome_bpt(true));
    const auto shots = run({"dome.bpt"}, std::string(FIRST_SHOT) + "key C\nframes 1\n" + FIRST_SHOT);
    ASSERT_EQ(shots.size(), 2u);
    const double darker = most_darkened_disc(shots[0], shots[1], 2, 12);
    std::printf("control normals at most %.1f levels darker than polygon normals\n", darker);
    EXPECT_LE(darker, 25.0);
}

// Turned inside out, every face the camera sees is a back face: culled, until
// K draws them, lit as brightly as the front of the dome.
TEST_F(UserFile, TwoSidedDrawingShowsAnInwardFacingModel) {
    write_text("inside_out.bpt", dome_bpt(false));
    write_text("dome.bpt", dome_bpt(true));
    const auto front = run({"dome.bpt"}, FIRST_SHOT);
    const auto shots = run({"inside_out.bpt"}, std::string(FIRST_SHOT) + "key K\nframes 1\n" +
                                                   FIRST_SHOT + "key K\nframes 1\n" + FIRST_SHOT);
    ASSERT_EQ(front.size(), 1u);
    ASSERT_EQ(shots.size(), 3u);
    const Look culled = look(shots[0]), both = look(shots[1]);
    const Look dome = look(front[0]);
    std::printf("one-sided %.2f%%, two-sided %.1f%% level %.1f, the dome's front %.1f%% level %.1f\n",
                culled.coverage * 100, both.coverage * 100, both.brightness, dome.coverage * 100,
                dome.brightness);
    EXPECT_LT(culled.coverage, 0.01);
    EXPECT_GE(both.coverage, 0.9 * dome.coverage);
    EXPECT_GE(both.brightness, 0.9 * dome.brightness);
    EXPECT_EQ(differing_pixels(shots[2], shots[0]), 0) << "K again culls the back faces";
}

// A drop of a file that cannot be read names it and its line and leaves the
// dome as it was; the dome's waves stay paused until P. At start-up the
// shipped scene is shown instead, and the box says so.
TEST_F(UserFile, AFileThatCannotBeReadIsNamedAndChangesNothing) {
    write_text("dome.bpt", dome_bpt(true));
    write_text("bad.bpt", "1\n3 3\n0 0 0\n1 0 zero\n");
    std::string error;
    const std::string bad = folder.path + "/bad.bpt";
    const auto shots = run({"dome.bpt"},
                           std::string(FIRST_SHOT) + "drop " + bad + "\nframes 30\n" + FIRST_SHOT +
                               "key P\nframes 30\n" + FIRST_SHOT,
                           &error);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_NE(error.find("Ripla [error]: couldn't read " + bad + ", line 4: "), std::string::npos)
        << error;
    EXPECT_EQ(differing_pixels(shots[1], shots[0]), 0) << "the dome changed";
    EXPECT_GT(differing_pixels(shots[2], shots[0]), 0) << "P set no waves going";

    const std::string start_up_script = "frames 1\nkey P\n" + std::string(FIRST_SHOT);
    const auto shipped = run({}, start_up_script);
    const auto fallen_back = run({"bad.bpt"}, start_up_script, &error);
    ASSERT_EQ(shipped.size(), 1u);
    ASSERT_EQ(fallen_back.size(), 1u);
    EXPECT_NE(error.find("couldn't read bad.bpt, line 4: "), std::string::npos) << error;
    EXPECT_NE(error.find("showing the shipped scene instead"), std::string::npos) << error;
    EXPECT_EQ(differing_pixels(fallen_back[0], shipped[0]), 0);

    run({"missing.obj"}, "", &error);
    EXPECT_NE(error.find("couldn't read missing.obj: no such file or directory"), std::string::npos)
        << error;
}

// R after flying and turning away gives the first frame again: the framed
// view of an opened file, the shipped start view otherwise.
TEST_F(UserFile, RBringsTheStartViewBack) {
    write_text("dome.bpt", dome_bpt(true));
    const std::string wander = "keydown Up\nframes 20\nkeyup Up\nmove 400 300\nframes 2\n"
                               "key Z\nkey F\nkey B\nkey R\nframes 1\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* start;  // the shipped scene's waves paused, so frames compare
    };
    const Case cases[] = {{"opened file", {"dome.bpt"}, "frames 1\n"},
                          {"shipped scene", {}, "key P\nframes 1\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shots = run(c.args, std::string(c.start) + FIRST_SHOT + wander + FIRST_SHOT);
        ASSERT_EQ(shots.size(), 2u);
        EXPECT_GT(look(shots[0]).coverage, 0.05);
        EXPECT_EQ(differing_pixels(shots[1], shots[0]), 0);
    }
}

// L reads the opened file again and S writes it, in its own format; the
// shipped data/ripla.txt is left alone. An opened file that can no longer be
// read is named and what was shown stays.
TEST_F(UserFile, LoadAndSaveWorkOnTheOpenedFile) {
    const std::string shipped = read_text("data/ripla.txt");
    // The shipped scene with its numbers spelt differently: S rewrites them.
    std::string mine;
    for (char c : shipped) mine += c == '\n' ? std::string("  \n") : std::string(1, c);
    write_text("mine.txt", mine);
    std::string error;
    const auto shots = run({"mine.txt"}, std::string("key P\nframes 1\n") + FIRST_SHOT +
                                             "key S\nframes 1\nkey L\nframes 1\n" + FIRST_SHOT,
                           &error);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(differing_pixels(shots[1], shots[0]), 0);
    const std::string saved = read_text("mine.txt");
    EXPECT_NE(saved, mine) << "S left the opened file as it was";
    EXPECT_EQ(saved.find("  \n"), std::string::npos);
    EXPECT_EQ(read_text("data/ripla.txt"), shipped);

    write_text("mine.txt", "B-Spline Surface\n\n1\n\n4 4\nnot a number\n");
    run({}, std::string("drop ") + folder.path + "/mine.txt\n", &error);
    EXPECT_NE(error.find("couldn't read " + folder.path + "/mine.txt, line 6"), std::string::npos)
        << error;
}

}  // namespace
