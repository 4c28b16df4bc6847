// Writes a vase of bicubic Bezier patches: a surface of revolution whose
// profile (radius, height) is a chain of cubic Bezier segments running from
// the pole under the foot, up the outside, over the lip and down the inside
// to the pole on the inner floor, swept round the axis by eight 45-degree
// arcs. Every patch is the profile segment times an arc, so it faces outward
// (into the cavity on the inner wall) with u round the axis and v along the
// profile. Deterministic: every coordinate is rounded to four decimals and
// each shared point is computed once, so coinciding points are the same text.
//
// As a .bpt file: 64 patches of 16 points, row by row (rows along the
// profile, u fastest). As OBJ: one multi-segment Bezier surface of 25 x 25
// control points over shared v lines, the last column using the first's
// vertices, so the ring closes on itself.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int ARCS = 8;                  // round the axis
constexpr int COLUMNS = 3 * ARCS + 1;    // the last is the first again
constexpr double SCALE = 15.0;           // file units per profile unit

struct Point {
    double x, y, z;
};

struct Profile {
    double r, z;
};

// Consecutive segments share their end point, and the handles on either
// side of it are collinear, so the profile turns smoothly.
const Profile PROFILE[] = {
    {0.00, 0.00}, {0.30, 0.00}, {0.50, 0.00}, {0.55, 0.05},  // the foot, from the pole
    {0.60, 0.10}, {0.95, 0.35}, {0.95, 0.80},                // up to the belly
    {0.95, 1.25}, {0.40, 1.45}, {0.35, 1.85},                // in to the neck
    {0.30, 2.25}, {0.55, 2.45}, {0.62, 2.55},                // out to the lip
    {0.676, 2.63}, {0.58, 2.67}, {0.54, 2.60},               // over the lip
    {0.50, 2.53}, {0.26, 2.25}, {0.29, 1.85},                // down the inner neck
    {0.32, 1.45}, {0.87, 1.25}, {0.87, 0.80},                // the inner belly
    {0.87, 0.35}, {0.45, 0.12}, {0.00, 0.12},                // the inner floor, to its pole
};
constexpr int ROWS = (int)(sizeof PROFILE / sizeof PROFILE[0]);
static_assert((ROWS - 1) % 3 == 0, "whole cubic segments");

// Four decimals, and never a negative zero.
double keep(double v) {
    return std::round(v * 10000.0) / 10000.0 + 0.0;
}

// Column j of the unit circle as eight cubic arcs; column COLUMNS - 1 is
// column 0 again, computed the same way.
void circle_point(int j, double* x, double* y) {
    const int arc = j / 3 % ARCS;
    const int k = j % 3;
    const double step = 2 * PI / ARCS;
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    const double a0 = arc * step;
    const double a1 = a0 + step;
    if (k == 0) {
        *x = std::cos(a0);
        *y = std::sin(a0);
    } else if (k == 1) {
        *x = std::cos(a0) - handle * std::sin(a0);
        *y = std::sin(a0) + handle * std::cos(a0);
    } else {
        *x = std::cos(a1) + handle * std::sin(a1);
        *y = std::sin(a1) - handle * std::cos(a1);
    }
}

// The whole control mesh, row-major: ROWS rows along the profile of
// COLUMNS points round the axis.
std::vector<Point> vase_mesh() {
    std::vector<Point> mesh;
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            double x, y;
            circle_point(column, &x, &y);
            const Profile p = PROFILE[row];
            mesh.push_back({keep(SCALE * p.r * x), keep(SCALE * p.r * y), keep(SCALE * p.z)});
        }
    }
    return mesh;
}

void print_point(FILE* f, const char* prefix, const Point& p) {
    std::fprintf(f, "%s%.4f %.4f %.4f\n", prefix, p.x, p.y, p.z);
}

bool write_bpt(const char* path, const std::vector<Point>& mesh) {
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    std::fprintf(f, "%d\n", ARCS * (ROWS - 1) / 3);
    for (int segment = 0; segment < (ROWS - 1) / 3; ++segment) {
        for (int arc = 0; arc < ARCS; ++arc) {
            std::fprintf(f, "3 3\n");
            for (int row = 3 * segment; row <= 3 * segment + 3; ++row)
                for (int column = 3 * arc; column <= 3 * arc + 3; ++column)
                    print_point(f, "", mesh[row * COLUMNS + column]);
        }
    }
    return std::fclose(f) == 0;
}

bool write_obj(const char* path, const std::vector<Point>& mesh) {
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    std::fprintf(f, "# A vase of bicubic Bezier patches: %d x %d segments, one surface\n",
                 ARCS, (ROWS - 1) / 3);
    // The last column is the first: its vertices are written once.
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS - 1; ++column)
            print_point(f, "v ", mesh[row * COLUMNS + column]);
    std::fprintf(f, "cstype bezier\ndeg 3 3\nsurf 0 %d 0 %d", ARCS, (ROWS - 1) / 3);
    for (int row = 0; row < ROWS; ++row) {
        std::fprintf(f, " \\\n ");
        for (int column = 0; column < COLUMNS; ++column)
            std::fprintf(f, " %d", 1 + row * (COLUMNS - 1) + column % (COLUMNS - 1));
    }
    std::fprintf(f, "\nparm u");
    for (int k = 0; k <= ARCS; ++k)
        std::fprintf(f, " %d", k);
    std::fprintf(f, "\nparm v");
    for (int k = 0; k <= (ROWS - 1) / 3; ++k)
        std::fprintf(f, " %d", k);
    std::fprintf(f, "\nend\n");
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: model_gen OUT.bpt OUT.obj\n");
        return 2;
    }
    const std::vector<Point> mesh = vase_mesh();
    if (!write_bpt(argv[1], mesh)) {
        std::fprintf(stderr, "model_gen: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    if (!write_obj(argv[2], mesh)) {
        std::fprintf(stderr, "model_gen: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
