// The portable span path against the AVX2 one on every shader variant the
// state can select: each accepted value of each state field, the others
// random, and then fully random states. Both paths must give the same colour
// and depth, word for word.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/raster_control.h"
#include "tests/platform/rast/core/canvas.h"
#include "tests/platform/rast/core/texture_memory.h"

using namespace rast;
using namespace rast_test;

namespace {

struct Field {
    std::string name;
    std::vector<int32_t> values;  // what the library accepts
    std::function<void(PipelineState&, int32_t)> set;
};

const std::vector<Field>& fields() {
    // The codes the library accepts (codes.h), every one of them.
    static const std::vector<int32_t> combine_functions{0, 1, 3, 5, 7};
    static const std::vector<int32_t> factors{0, 1, 2, 8};
    static const std::vector<int32_t> blend_codes{0, 1, 4, 5};
    static const std::vector<int32_t> functions{0, 1, 2, 3, 4, 5, 6, 7};
    static const std::vector<int32_t> off_on{0, 1};
    static const std::vector<Field> list = {
        {"depth_mode", {0, 2}, [](PipelineState& s, int32_t v) { s.depth_mode = v; }},
        {"depth_function", functions, [](PipelineState& s, int32_t v) { s.depth_function = v; }},
        {"depth_mask", off_on, [](PipelineState& s, int32_t v) { s.depth_mask = v; }},
        {"alpha_test_function", functions, [](PipelineState& s, int32_t v) { s.alpha_test_function = v; }},
        {"fog_mode", {0, 2}, [](PipelineState& s, int32_t v) { s.fog_mode = v; }},
        {"color_function", combine_functions, [](PipelineState& s, int32_t v) { s.color_combine.function = v; }},
        {"color_factor", factors, [](PipelineState& s, int32_t v) { s.color_combine.factor = v; }},
        {"color_local", off_on, [](PipelineState& s, int32_t v) { s.color_combine.local = v; }},
        {"color_other", {0, 1, 2}, [](PipelineState& s, int32_t v) { s.color_combine.other = v; }},
        {"color_invert", off_on, [](PipelineState& s, int32_t v) { s.color_combine.invert = v; }},
        {"alpha_function", combine_functions, [](PipelineState& s, int32_t v) { s.alpha_combine.function = v; }},
        {"alpha_factor", factors, [](PipelineState& s, int32_t v) { s.alpha_combine.factor = v; }},
        {"alpha_local", off_on, [](PipelineState& s, int32_t v) { s.alpha_combine.local = v; }},
        {"alpha_other", {0, 1, 2}, [](PipelineState& s, int32_t v) { s.alpha_combine.other = v; }},
        {"alpha_invert", off_on, [](PipelineState& s, int32_t v) { s.alpha_combine.invert = v; }},
        {"blend_src", blend_codes, [](PipelineState& s, int32_t v) { s.blend_rgb_src = v; }},
        {"blend_dst", blend_codes, [](PipelineState& s, int32_t v) { s.blend_rgb_dst = v; }},
        {"texture_units", {1, 2}, [](PipelineState& s, int32_t v) { s.texture_units = v; }},
        {"unit1_own_st", off_on, [](PipelineState& s, int32_t v) { s.unit1_own_st = v; }},
    };
    static const std::vector<Field> all = [] {
        std::vector<Field> out = list;
        for (int32_t u = 0; u < 2; ++u) {
            const std::string p = "unit" + std::to_string(u) + ".";
            auto add = [&](const char* name, std::vector<int32_t> values, int32_t TexUnitState::*field) {
                out.push_back({p + name, values,
                               [u, field](PipelineState& s, int32_t v) { s.units[u].*field = v; }});
            };
            add("min_filter", off_on, &TexUnitState::min_filter);
            add("mag_filter", off_on, &TexUnitState::mag_filter);
            add("mipmap_mode", off_on, &TexUnitState::mipmap_mode);
            add("clamp_s", off_on, &TexUnitState::clamp_s);
            add("clamp_t", off_on, &TexUnitState::clamp_t);
            add("rgb_function", combine_functions, &TexUnitState::rgb_function);
            add("rgb_factor", factors, &TexUnitState::rgb_factor);
            add("rgb_invert", off_on, &TexUnitState::rgb_invert);
            add("alpha_function", combine_functions, &TexUnitState::alpha_function);
            add("alpha_factor", factors, &TexUnitState::alpha_factor);
            add("alpha_invert", off_on, &TexUnitState::alpha_invert);
        }
        return out;
    }();
    return all;
}

// Textures with and without mip levels, in each format.
const std::vector<TestTexture>& textures() {
    static const std::vector<TestTexture> list = [] {
        auto texel = [](int32_t k, int32_t x, int32_t y) {
            return uint32_t((x * 2654435761u) ^ (y * 40503u) ^ (k * 977u)) >> 7;
        };
        std::vector<TestTexture> out{make_texture(10, 5, 4, 6, texel), make_texture(12, 4, 4, 5, texel),
                                     make_texture(13, 3, 5, 1, texel), make_texture(2, 4, 3, 5, texel)};
        for (TestTexture& t : out) t.view.memory = t.memory.data();  // the copies own new memory
        return out;
    }();
    return list;
}

PipelineState random_state(std::mt19937& rng, int32_t width, int32_t height) {
    PipelineState s = gouraud_state(width, height);
    for (const Field& f : fields()) f.set(s, f.values[rng() % f.values.size()]);
    s.alpha_reference = uint8_t(rng());
    s.constant_color = uint32_t(rng());
    s.fog_color = uint32_t(rng());
    for (int32_t i = 0; i < 64; ++i) s.fog_table[i] = uint8_t(std::min(255, std::max(0, (i - 20) * 9)));
    const float biases[] = {-1.0f, 0.0f, 0.5f, 2.0f};
    for (TexUnitState& u : s.units) {
        u.source = textures()[rng() % textures().size()].view;
        u.lod_bias = biases[rng() % 4];
    }
    return s;
}

// A few triangles and a line over a canvas whose width is not a multiple of
// eight, on colour and depth that vary, so that every compare and blend
// code has something to decide.
std::vector<uint16_t> draw(const PipelineState& s, int32_t simd, uint32_t seed) {
    raster_set_simd(simd);
    Canvas c(45, 29);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            c.color[GUARD_WORDS + y * c.width + x] = uint16_t((x * 1237 + y * 7919) * 2654435761u >> 16);
            c.depth[GUARD_WORDS + y * c.width + x] = uint16_t(0x5000 + x * 600 + y * 300);
        }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-10, 55), col(0, 255), w(0.5f, 3000), st(-300, 600);
    for (int32_t i = 0; i < 6; ++i) {
        RVertex v[3];
        for (RVertex& p : v) {
            const float q = 1.0f / w(rng);
            p = {pos(rng), pos(rng), q, col(rng), col(rng), col(rng), col(rng), st(rng) * q, st(rng) * q,
                 st(rng) * q, st(rng) * q};
        }
        if (i == 5) raster_line(s, c.target(), v[0], v[1]);
        else raster_triangle(s, c.target(), v[0], v[1], v[2]);
    }
    raster_flush();
    EXPECT_TRUE(c.guards_intact());
    std::vector<uint16_t> image(c.color.begin(), c.color.end());
    image.insert(image.end(), c.depth.begin(), c.depth.end());
    return image;
}

class SpanPaths : public ::testing::Test {
protected:
    void SetUp() override {
        if (!raster_set_simd(1)) GTEST_SKIP() << "no AVX2 on this CPU";
    }
    void TearDown() override { raster_set_simd(1); }
};

}  // namespace

TEST_F(SpanPaths, EveryValueOfEveryFieldGivesTheSameImage) {
    std::mt19937 rng(2024);
    for (const Field& f : fields())
        for (int32_t value : f.values)
            for (int32_t round = 0; round < 4; ++round) {
                PipelineState s = random_state(rng, 45, 29);
                f.set(s, value);
                touch(s);
                const uint32_t seed = rng();
                ASSERT_TRUE(draw(s, 1, seed) == draw(s, 0, seed)) << f.name << " = " << value << ", round " << round;
            }
}

TEST_F(SpanPaths, RandomStatesGiveTheSameImage) {
    std::mt19937 rng(77);
    for (int32_t round = 0; round < 400; ++round) {
        PipelineState s = random_state(rng, 45, 29);
        touch(s);
        const uint32_t seed = rng();
        ASSERT_TRUE(draw(s, 1, seed) == draw(s, 0, seed)) << "round " << round;
    }
}

// The surfaces' own pass has routines with its choices fixed; the same state
// with an alpha test that always passes goes through the general routine
// instead and must draw the same image, on both paths. One unit without
// mip-mapping (from a texture with levels or without) has a routine too.
TEST_F(SpanPaths, SurfaceRoutinesMatchTheGeneralOne) {
    std::mt19937 rng(5);
    for (int32_t units = 1; units <= 2; ++units)
        for (int32_t specular = 0; specular < 2; ++specular)
            for (int32_t fog = 0; fog < 2; ++fog)
                for (int32_t write = 0; write < 2; ++write)
                    for (int32_t round = 0; round < (units == 1 ? 6 : 3); ++round) {
                        // Rounds 3 to 5 of one unit: one level, of a 32 x 16 or 8 x 32 texture.
                        const bool one_level = round >= 3;
                        PipelineState s = random_state(rng, 45, 29);
                        s.depth_mode = 2;
                        s.depth_function = 3;
                        s.depth_mask = write;
                        s.fog_mode = fog ? 2 : 0;
                        s.alpha_test_function = 7;
                        s.blend_rgb_src = 4;
                        s.blend_rgb_dst = 0;
                        s.color_combine = {specular ? 5 : 3, 1, 0, 1, 0};
                        s.alpha_combine = {1, 0, 0, 2, 0};
                        s.texture_units = units;
                        for (int32_t u = 0; u < 2; ++u) {
                            TexUnitState& t = s.units[u];
                            t.min_filter = t.mag_filter = t.mipmap_mode = 1;
                            t.clamp_s = t.clamp_t = 0;
                            t.source = textures()[u == 0 ? 0 : 1].view;  // both with mip levels
                            if (one_level) {
                                t.mipmap_mode = round == 3;  // on, but the texture has one level
                                t.source = textures()[round == 3 ? 2 : 0].view;
                            }
                            t.rgb_function = t.alpha_function = 1;
                            t.rgb_factor = t.alpha_factor = t.rgb_invert = t.alpha_invert = 0;
                        }
                        if (units == 2) s.units[0] = {1, 1, 1, 0, s.units[0].lod_bias, 0, 0, 7, 2, 1, 8, 0, 0,
                                                      s.units[0].source};
                        PipelineState general = s;
                        general.alpha_test_function = 6;  // alpha >= 0: always, but not the surface pass
                        general.alpha_reference = 0;
                        touch(s);
                        touch(general);
                        const uint32_t seed = rng();
                        for (int32_t simd = 0; simd < 2; ++simd)
                            ASSERT_TRUE(draw(s, simd, seed) == draw(general, simd, seed))
                                << "units " << units << ", specular " << specular << ", fog " << fog << ", write "
                                << write << ", simd " << simd;
                    }
}

// Rows of small triangles share a chunk, each lane its own row; drawn a
// row at a time (a clip window one row high) every row has chunks of its
// own. Both must give the same pixels, whatever the state, on both paths.
TEST_F(SpanPaths, RowsPackedIntoAChunkGiveTheSameImageAsRowByRow) {
    std::mt19937 rng(31);
    for (int32_t round = 0; round < 60; ++round) {
        PipelineState s = random_state(rng, 45, 29);
        if (round % 3 == 0) {  // textured Gouraud with the depth test, as the surfaces draw
            s.depth_mode = 2;
            s.depth_function = 3;
            s.fog_mode = round % 2 ? 2 : 0;
            s.alpha_test_function = 7;
            s.blend_rgb_src = 4;
            s.blend_rgb_dst = 0;
            s.color_combine = {3, 1, 0, 1, 0};
            s.texture_units = 1;
            TexUnitState& t = s.units[0];
            t = {1, 1, round % 6 == 0, 0, t.lod_bias, 0, 0, 1, 0, 1, 0, 0, 0, textures()[0].view};
        }
        std::vector<RVertex> v;
        std::uniform_real_distribution<float> pos(0, 44), size(-4, 4), col(0, 255), w(0.5f, 3000), st(-300, 600);
        for (int32_t i = 0; i < 30; ++i) {
            const float x = pos(rng), y = pos(rng) * 0.65f;
            for (int32_t k = 0; k < 3; ++k) {
                const float q = 1.0f / w(rng);
                v.push_back({x + size(rng), y + size(rng), q, col(rng), col(rng), col(rng), col(rng), st(rng) * q,
                             st(rng) * q, st(rng) * q, st(rng) * q});
            }
        }
        for (int32_t simd = 0; simd < 2; ++simd) {
            raster_set_simd(simd);
            Canvas whole(45, 29, 0x1234, 0x8000), rows(45, 29, 0x1234, 0x8000);
            PipelineState a = s;
            touch(a);
            for (size_t i = 0; i < v.size(); i += 3) raster_triangle(a, whole.target(), v[i], v[i + 1], v[i + 2]);
            for (int32_t y = 0; y < 29; ++y) {
                PipelineState b = s;
                b.clip_y0 = y;
                b.clip_y1 = y + 1;
                touch(b);
                for (size_t i = 0; i < v.size(); i += 3) raster_triangle(b, rows.target(), v[i], v[i + 1], v[i + 2]);
            }
            raster_flush();
            ASSERT_TRUE(whole.color == rows.color && whole.depth == rows.depth) << "round " << round << ", simd " << simd;
        }
    }
}
