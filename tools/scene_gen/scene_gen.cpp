// Builds the shipped scene and writes it in the surface file's own layout,
// so that loading and saving it gives the same bytes back. Deterministic:
// every coordinate is rounded to the two decimals the file keeps.
//
// Seen from the start camera (eye at world (0, 0, 10), looking along +y,
// world = (20x, 20y, 10z)) with the light from world (1, 1, 1), which is
// ahead, right and above: the pool fills the ground ahead, a ring stands
// on the left facing right and up into the light, a saddle lies on the
// right facing up. The camera sees every surface from its lit side.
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

// The pool: a flat grid in the plane z = 0, columns along +x, rows along
// +y, wide enough to fill the lower half of the start view; the waves move it.
Mesh pool() {
    Mesh mesh = {19, 22, {}};
    for (int i = 0; i < mesh.rows; ++i)
        for (int j = 0; j < mesh.columns; ++j)
            mesh.points.push_back({-1.53 + 0.17 * j, 0.66 + 0.13 * i, 0.0});
    return mesh;
}

Point add(Point a, Point b, double k) { return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; }

Point normalized(Point a) {
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / length, a.y / length, a.z / length};
}

Point cross(Point a, Point b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// World units to surface coordinates, so the shapes are round on screen.
Point surface_from_world(Point w) { return {w.x / 20.0, w.y / 20.0, w.z / 10.0}; }

// The ring: a torus wrapped from one mesh. Columns run round the tube,
// rows round the ring, and each repeats its first three points, which
// closes the B-spline reading both ways; the Bezier reading overshoots.
// Its axis leans toward the eye's right and up, into the light, so the
// environment map and the highlight sweep over a face the eye sees.
Mesh ring() {
    const int around_tube = 10, around_ring = 13;
    const Point centre = {-16.0, 33.0, 1.5};  // world units
    const Point axis = normalized({0.5, 0.05, 0.86});
    const Point first = normalized(cross(axis, {0.0, 0.0, 1.0}));
    const Point second = cross(axis, first);
    const double ring_radius = 8.5, tube_radius = 3.8;
    Mesh mesh = {around_tube + 3, around_ring + 3, {}};
    for (int i = 0; i < mesh.rows; ++i) {
        const double ring_angle = 2.0 * PI * (i % around_ring) / around_ring;
        const Point out = add({std::cos(ring_angle) * first.x, std::cos(ring_angle) * first.y,
                               std::cos(ring_angle) * first.z},
                              second, std::sin(ring_angle));
        const Point middle = add(centre, out, ring_radius);
        for (int j = 0; j < mesh.columns; ++j) {
            const double tube_angle = -2.0 * PI * (j % around_tube) / around_tube;
            const Point p = add(add(middle, out, tube_radius * std::cos(tube_angle)), axis,
                                tube_radius * std::sin(tube_angle));
            mesh.points.push_back(surface_from_world(p));
        }
    }
    return mesh;
}

// The saddle: a sheet lying on the right, pushed up and down by a saddle
// with a small ripple across it, so that the Bezier reading shows its
// creases where the B-spline one stays smooth.
Mesh saddle() {
    Mesh mesh = {13, 10, {}};
    const double centre_x = 1.05, centre_y = 2.5, centre_z = 0.5;
    for (int i = 0; i < mesh.rows; ++i) {
        const double v = -1.0 + 2.0 * i / (mesh.rows - 1);
        for (int j = 0; j < mesh.columns; ++j) {
            const double u = -1.0 + 2.0 * j / (mesh.columns - 1);
            const double lift = 0.3 * (u * u - v * v) + 0.06 * std::sin(3.0 * PI * u);
            mesh.points.push_back({centre_x + 0.9 * u, centre_y + 1.1 * v,
                                   centre_z + lift - 0.25 * u});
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
    bool ok = write_scene(out, {pool(), ring(), saddle()});
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "scene_gen: writing %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}
