// Builds the shipped scene and writes it in the surface file's own layout,
// so that loading and saving it gives the same bytes back. Deterministic:
// every coordinate is rounded to the two decimals the file keeps.
//
// Seen from the start camera (eye at world (0, 0, 10), looking along +y,
// world = (20x, 20y, 10z)): the pool lies on the ground ahead, the vase
// stands behind it on the left, the saddle faces the eye on the right.
// Every size is 3k + 1, so the Bezier reading uses every point too.
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Point {
    double x, y, z;
};

struct Mesh {
    int columns, rows;
    std::vector<Point> points;  // row-major
};

constexpr double PI = 3.14159265358979323846;

// Two decimals, and never a negative zero.
float keep(double v) {
    return (float)(std::round(v * 100.0) / 100.0 + 0.0);
}

// The pool: a flat, fine grid in the plane z = 0, columns along +x, rows
// along +y; the waves move it. 0.1 apart, so the rounding keeps it even.
Mesh pool() {
    Mesh mesh = {19, 22, {}};
    for (int i = 0; i < mesh.rows; ++i)
        for (int j = 0; j < mesh.columns; ++j)
            mesh.points.push_back({-0.9 + 0.1 * j, 1.2 + 0.1 * i, 0.0});
    return mesh;
}

// The vase: a tube wrapped around a vertical axis. A row runs once round
// (counter-clockwise seen from above, so the normals face out) and repeats
// its first three points, which closes the B-spline reading; the Bezier
// reading of the same row overshoots the loop.
Mesh vase() {
    const int around = 10;
    const double radius[] = {0.22, 0.38, 0.46, 0.44, 0.34, 0.22, 0.16, 0.18, 0.26, 0.34};
    const double centre_x = -1.5, centre_y = 4.2, height = 3.0;
    Mesh mesh = {around + 3, 10, {}};
    for (int i = 0; i < mesh.rows; ++i) {
        const double z = height * i / (mesh.rows - 1);
        for (int j = 0; j < mesh.columns; ++j) {
            const double angle = 2.0 * PI * (j % around) / around;
            mesh.points.push_back({centre_x + radius[i] * std::cos(angle),
                                   centre_y + radius[i] * std::sin(angle), z});
        }
    }
    return mesh;
}

// The saddle: a sheet leaning back from the eye, rows climbing, pushed
// along its normal by a saddle with a small ripple across it, so that the
// Bezier reading shows its creases where the B-spline one stays smooth.
Mesh saddle() {
    Mesh mesh = {13, 10, {}};
    const double centre_x = 1.5, centre_y = 4.4, centre_z = 1.0;
    const double tilt = 0.35;  // radians back from upright
    const double up_y = std::sin(tilt), up_z = std::cos(tilt);
    // Unit normal toward the eye and up: right (1, 0, 0) crossed with up.
    const double normal_y = -up_z, normal_z = up_y;
    for (int i = 0; i < mesh.rows; ++i) {
        const double v = -1.0 + 2.0 * i / (mesh.rows - 1);
        for (int j = 0; j < mesh.columns; ++j) {
            const double u = -1.0 + 2.0 * j / (mesh.columns - 1);
            const double lift = 0.3 * (u * u - v * v) + 0.06 * std::sin(3.0 * PI * u);
            const double along = 1.2 * v;
            mesh.points.push_back({centre_x + 0.8 * u,
                                   centre_y + along * up_y + lift * normal_y,
                                   centre_z + along * up_z + lift * normal_z});
        }
    }
    return mesh;
}

// The writer's layout: header, count, and per surface its size and its
// rows of points, each followed by a blank line.
bool write_scene(std::FILE* out, const std::vector<Mesh>& meshes) {
    std::fprintf(out, "B-Spline Surface\n\n");
    std::fprintf(out, "%d\n\n", (int)meshes.size());
    for (const Mesh& mesh : meshes) {
        std::fprintf(out, "%d %d\n\n", mesh.columns, mesh.rows);
        for (int i = 0; i < mesh.rows; ++i) {
            for (int j = 0; j < mesh.columns; ++j) {
                const Point& p = mesh.points[(size_t)i * mesh.columns + j];
                std::fprintf(out, "%.2f %.2f %.2f\n", (double)keep(p.x), (double)keep(p.y),
                             (double)keep(p.z));
            }
            std::fprintf(out, "\n");
        }
    }
    return std::ferror(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene_gen <output file>\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "scene_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    bool ok = write_scene(out, {pool(), vase(), saddle()});
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "scene_gen: writing %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}
