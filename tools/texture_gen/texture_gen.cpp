// Builds the shipped textures and writes them as 256 x 256, 24-bit,
// uncompressed TGA files, first stored row on top. Deterministic: the noise
// comes from an integer hash, not from a library generator.
//
// tex.tga: the surfaces' base texture. The surfaces repeat it four times
// across, so it tiles without seams: 4 x 4 polished marble tiles in two
// kinds laid as a chequerboard, with bevelled edges and dark grout lines
// whose convergence shows the perspective and whose fading shows the mip
// levels.
// env.tga: the environment map, addressed by a unit normal as
// s = (N.x + 1) / 2, t = (N.y + 1) / 2 of its sides: the upward hemisphere
// seen from above, deep blue at the zenith in the centre, pale towards the
// horizon at the rim, a few soft clouds and a bright sun.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int SIDE = 256;
constexpr double PI = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scale(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

double smooth(double t) { return t * t * (3.0 - 2.0 * t); }
double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}
double hash01(uint32_t x, uint32_t y, uint32_t seed) { return hash(x, y, seed) / 4294967296.0; }

// Value noise on a lattice of period cells, so it wraps at u, v = 0 and 1.
double periodic_noise(double u, double v, int period, uint32_t seed) {
    const double x = u * period, y = v * period;
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = (int)fx, iy = (int)fy;
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    auto at = [&](int i, int j) {
        const uint32_t wx = (uint32_t)(((i % period) + period) % period);
        const uint32_t wy = (uint32_t)(((j % period) + period) % period);
        return hash01(wx, wy, seed);
    };
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Sum of octaves, each twice the frequency and half the weight; 0..1.
double fractal(double u, double v, int period, int octaves, uint32_t seed) {
    double sum = 0.0, weight = 0.5, total = 0.0;
    for (int k = 0; k < octaves; ++k) {
        sum += periodic_noise(u, v, period << k, seed + (uint32_t)k) * weight;
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

struct Image {
    std::vector<uint8_t> bgr = std::vector<uint8_t>(SIDE * SIDE * 3);
    void set(int x, int y, Colour c, double dither) {
        uint8_t* p = &bgr[(y * SIDE + x) * 3];
        const double channel[3] = {c.b, c.g, c.r};
        for (int i = 0; i < 3; ++i)
            p[i] = (uint8_t)std::lround(std::min(255.0, std::max(0.0, channel[i] + dither)));
    }
};

// Pixel-centred texture coordinates 0..1.
double coord(int i) { return (i + 0.5) / SIDE; }

Image base_texture() {
    constexpr int TILES = 4;
    constexpr double TILE = 1.0 / TILES;
    constexpr double GROUT = 1.6 / SIDE;  // half the grout line's width
    constexpr double BEVEL = 5.0 / SIDE;
    const Colour cream = {236, 226, 204}, cream_vein = {120, 118, 126};
    const Colour rose = {196, 142, 112}, rose_vein = {104, 62, 52};
    const Colour grout = {70, 64, 58};
    Image image;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            const double u = coord(x), v = coord(y);
            const int tx = (int)(u / TILE), ty = (int)(v / TILE);
            const bool light = ((tx + ty) & 1) == 0;
            // Marble: bands along a diagonal bent by turbulence; the integer
            // frequencies keep it periodic.
            const double turbulence = fractal(u, v, 4, 5, light ? 11u : 23u);
            const double phase = 2.0 * PI * (light ? 3.0 * u + 2.0 * v : 2.0 * u - 3.0 * v);
            // Thin veins where the bent bands cross zero, fainter ones between.
            const double band = std::fabs(std::sin(phase + 8.0 * turbulence));
            const double fine = std::fabs(std::sin(2.0 * phase + 13.0 * turbulence));
            const double vein = std::pow(1.0 - band, 12.0) + 0.35 * std::pow(1.0 - fine, 20.0);
            const double cloud = fractal(u, v, 8, 4, light ? 37u : 41u) - 0.5;
            const double tint = (hash01((uint32_t)tx, (uint32_t)ty, 5u) - 0.5) * 0.08;
            Colour c = light ? mix(cream, cream_vein, std::min(1.0, vein) * 0.85)
                          : mix(rose, rose_vein, std::min(1.0, vein) * 0.8);
            c = scale(c, 1.0 + tint + cloud * 0.18);

            // Distance to the nearest tile edge, and which side it is on.
            const double lu = u - tx * TILE, lv = v - ty * TILE;
            const double to_left = lu, to_right = TILE - lu, to_top = lv, to_bottom = TILE - lv;
            const double edge = std::min(std::min(to_left, to_right), std::min(to_top, to_bottom));
            if (edge < GROUT) {
                const double grain = fractal(u, v, 32, 2, 53u) - 0.5;
                c = scale(grout, 1.0 + grain * 0.3);
            } else if (edge < GROUT + BEVEL) {
                // Light from the upper left: lit bevels on the top and left
                // edges, shaded ones on the bottom and right.
                const double depth = 1.0 - smooth((edge - GROUT) / BEVEL);
                const bool lit = edge == to_left || edge == to_top;
                c = scale(c, 1.0 + (lit ? 0.22 : -0.30) * depth);
            }
            image.set(x, y, c, 0.0);
        }
    }
    return image;
}

Image environment_map() {
    const Colour zenith = {22, 70, 170}, horizon = {196, 218, 240}, cloud = {250, 250, 252};
    const Colour sun = {255, 250, 225}, glow = {255, 214, 150};
    const double sun_length = std::sqrt(0.42 * 0.42 + 0.30 * 0.30 + 0.86 * 0.86);
    const double sx = 0.42 / sun_length, sy = -0.30 / sun_length, sz = 0.86 / sun_length;
    Image image;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            double nx = coord(x) * 2.0 - 1.0, ny = coord(y) * 2.0 - 1.0;
            const double r = std::sqrt(nx * nx + ny * ny);
            if (r > 1.0) {  // past the horizon: no normal lands here
                nx /= r;
                ny /= r;
            }
            const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
            Colour c = mix(horizon, zenith, std::pow(nz, 0.6));
            // Clouds thin out towards the zenith.
            const double puff = fractal(coord(x), coord(y), 6, 5, 71u);
            const double cover = clamp01((puff - 0.52) * 3.0) * (1.0 - 0.6 * nz);
            c = mix(c, cloud, cover * 0.8);
            const double facing = std::max(0.0, nx * sx + ny * sy + nz * sz);
            c = mix(c, glow, 0.55 * std::pow(facing, 24.0));
            c = mix(c, sun, clamp01((facing - 0.9965) / 0.0015));
            // Noise of a fraction of a step of the 4-bit texels the map is
            // kept in breaks the gradient's bands up.
            const double dither = (hash01((uint32_t)x, (uint32_t)y, 97u) - 0.5) * 12.0;
            image.set(x, y, c, dither);
        }
    }
    return image;
}

bool write_tga(const char* path, const Image& image) {
    uint8_t header[18] = {};
    header[2] = 2;  // uncompressed true colour
    header[12] = SIDE & 0xff;
    header[13] = SIDE >> 8;
    header[14] = SIDE & 0xff;
    header[15] = SIDE >> 8;
    header[16] = 24;
    header[17] = 0x20;  // first stored row on top, as the program reads it
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
                    std::fwrite(image.bgr.data(), 1, image.bgr.size(), f) == image.bgr.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: texture_gen TEX.tga ENV.tga\n");
        return 2;
    }
    if (!write_tga(argv[1], base_texture())) {
        std::fprintf(stderr, "texture_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!write_tga(argv[2], environment_map())) {
        std::fprintf(stderr, "texture_gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
