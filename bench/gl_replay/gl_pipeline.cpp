// The pipeline's entry points (pipeline.h, raster_control.h) drawn with
// OpenGL instead: the front end resolves the state as always, the state is
// resolved further with the pipeline's own build_shade_state (combine masks,
// decoded textures, the fog lookup), and a GLSL program does per pixel what
// the span shader does, with the board's numbers where they are cheap to
// keep (integer combine, fog factors, 565 truncation). Vertices are gathered
// for the frame and go up in one buffer at the next flush or clear, drawn
// with one call per run of unchanged state.
#define GL_GLEXT_PROTOTYPES 1
#include "bench/gl_replay/gl_pipeline.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/raster_control.h"
#include "platform/rast/core/shade_state_build.h"

namespace rast {
namespace {

// Window pixels with y pointing down become clip coordinates: with a size of 640 x 480, x = 0 maps
// to -1 and 640 to +1, y = 0 to +1 and 480 to -1, so (320, 240) lands at the centre. Every output
// is noperspective, so the interpolation is linear on the screen like the span shader's. The
// texture coordinates arrive already multiplied by oow and are divided back per pixel by the
// interpolated q.
const char* VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 pos;   // x, y (window pixels, y down), oow
layout(location = 1) in vec4 rgba;
layout(location = 2) in vec4 st;    // s0, t0, s1, t1 (already times oow)
uniform vec2 size;
noperspective out vec4 v_rgba;
noperspective out float v_q;
noperspective out vec4 v_st;
void main() {
    gl_Position = vec4(2.0 * pos.x / size.x - 1.0, 1.0 - 2.0 * pos.y / size.y, 0.0, 1.0);
    v_rgba = rgba;
    v_q = pos.z;
    v_st = st;
}
)";

// UNITS, FOG, BLEND, DEPTH are defined before this text.
const char* FRAGMENT_SHADER = R"(
noperspective in vec4 v_rgba;
noperspective in float v_q;
noperspective in vec4 v_st;
out vec4 frag;
uniform sampler2D tex0, tex1;
uniform isampler2D fog_lut;
uniform vec2 scale0, scale1;      // coordinate units to normalised texture coordinates
uniform ivec4 op[12];             // combines: unit 0 rgb, alpha; unit 1 rgb, alpha; colour; alpha
uniform ivec3 src[4];             // colour local, colour other, alpha local, alpha other
uniform ivec3 alpha_pass;
uniform int alpha_reference;
uniform ivec4 constant_color;
uniform ivec3 fog_color;
uniform int unit_pass;

int factor(int k, int local, int other_alpha) {
    int f = ((local & op[k + 1].x) | (other_alpha & op[k + 1].y)) ^ op[k + 1].z;
    return f + (f >> 7);
}
int channel(int k, int f, int local, int other, int local_alpha) {
    int o = (local & op[k].x) | (local_alpha & op[k].y);
    o = o + (((other * f) >> 8) & op[k].z) - (((local * f) >> 8) & op[k].w);
    return clamp(o, 0, 255) ^ op[k + 1].w;
}
ivec4 combine(int rgb, int alpha, ivec4 local, ivec4 other, int local_alpha, int other_alpha) {
    ivec4 o;
    o.r = channel(rgb, factor(rgb, local.r, other_alpha), local.r, other.r, local_alpha);
    o.g = channel(rgb, factor(rgb, local.g, other_alpha), local.g, other.g, local_alpha);
    o.b = channel(rgb, factor(rgb, local.b, other_alpha), local.b, other.b, local_alpha);
    o.a = channel(alpha, factor(alpha, local_alpha, other_alpha), local_alpha, other_alpha, local_alpha);
    return o;
}
int pick(ivec3 m, int vertex, int texel, int constant) {
    return (vertex & m.x) | (texel & m.y) | (constant & m.z);
}
bool passes(ivec3 m, int incoming, int stored) {
    return ((incoming < stored ? m.x : 0) | (incoming == stored ? m.y : 0) | (incoming > stored ? m.z : 0)) != 0;
}
void main() {
    float w = 1.0 / v_q;
    int bits = max(floatBitsToInt(w), 0x3f800000);
    int depth = min((bits - 0x3f800000) >> 11, 0xffff);
    ivec4 vertex = ivec4(clamp(v_rgba, 0.0, 255.0));
    ivec4 texture_color = ivec4(0);
#if UNITS > 0
    ivec4 upstream = ivec4(0);
#if UNITS > 1
    ivec4 t1 = ivec4(texture(tex1, v_st.zw * w * scale1) * 255.0 + 0.5);
    upstream = unit_pass != 0 ? t1 : combine(4, 6, t1, upstream, t1.a, upstream.a);
#endif
    ivec4 t0 = ivec4(texture(tex0, v_st.xy * w * scale0) * 255.0 + 0.5);
    texture_color = unit_pass != 0 ? t0 : combine(0, 2, t0, upstream, t0.a, upstream.a);
#endif
    ivec4 c = constant_color;
    int local_alpha = pick(src[2], vertex.a, 0, c.a);
    ivec4 local = ivec4(pick(src[0], vertex.r, 0, c.r), pick(src[0], vertex.g, 0, c.g),
                        pick(src[0], vertex.b, 0, c.b), local_alpha);
    int other_alpha = pick(src[3], vertex.a, texture_color.a, c.a);
    ivec4 other = ivec4(pick(src[1], vertex.r, texture_color.r, c.r), pick(src[1], vertex.g, texture_color.g, c.g),
                        pick(src[1], vertex.b, texture_color.b, c.b), 0);
    ivec4 o = combine(8, 10, local, other, local_alpha, other_alpha);
    if (!passes(alpha_pass, o.a, alpha_reference)) discard;
#if FOG
    int f = texelFetch(fog_lut, ivec2(depth >> 4, 0), 0).r;
    o.rgb = o.rgb - ((o.rgb * f) >> 8) + ((fog_color * f) >> 8);
#endif
#if BLEND
    frag = vec4(o) / 255.0;
#else
    // Truncated to 565 here, as the board does; the exact fractions survive
    // the framebuffer's rounding.
    frag = vec4(float(o.r >> 3) / 31.0, float(o.g >> 2) / 63.0, float(o.b >> 3) / 31.0, 1.0);
#endif
    gl_FragDepth = float(depth) / 65535.0;
}
)";

// The ordinary port: what a developer porting the viewer to OpenGL would
// write. Perspective-correct attributes with the clip w = 1/oow, GL's own
// depth test on a standard projection (near 1, far 65535, the viewer's
// screen depths) so that llvmpipe tests depth early, float combines
// generated per combine set, and fog from the 64-entry table as a
// linear-filtered texture read at 4 log2 w (the table's spacing).
const char* ORDINARY_VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 rgba;
layout(location = 2) in vec4 st;
uniform vec2 size;
out vec4 v_rgba;
out vec4 v_st;
const float NEAR = 1.0, FAR = 65535.0;
void main() {
    float w = 1.0 / pos.z;
    vec2 ndc = vec2(2.0 * pos.x / size.x - 1.0, 1.0 - 2.0 * pos.y / size.y);
    gl_Position = vec4(ndc * w, (FAR + NEAR) / (FAR - NEAR) * w - 2.0 * FAR * NEAR / (FAR - NEAR), w);
    v_rgba = rgba / 255.0;
    v_st = st * w;
}
)";

// The field order is the buffer layout that start declares with offsetof: x, y and q (the oow)
// form attribute 0, r to a form attribute 1, and s0 to t1 form attribute 2. Each group must stay
// contiguous and in this order.
struct GlVertex {
    float x, y, q, r, g, b, a, s0, t0, s1, t1;
};

// There is one entry per TextureLevels address in g.textures. The GL name is created lazily by
// texture_for on the first upload.
struct GlTexture {
    GLuint id = 0;
    // The texel pointer of the last upload. A different pointer counts as a change even when the
    // bytes are equal.
    const uint32_t* texels = nullptr;
    // It holds as many texels as texture_for's count, and memcmp compares four bytes per texel.
    std::vector<uint32_t> copy;  // what went up, to see whether it changed
    // When this equals g.epoch, texture_for returns the id without comparing texels.
    uint64_t checked = 0;        // epoch
};

// A contiguous range of g.vertices drawn with one glDrawArrays call under a single state.
struct Run {
    GLenum mode;
    GLint first;
    GLsizei count;
    // An index into g.states. It is meaningful only until submit clears both vectors.
    int32_t state;
};

// Everything apply needs to set up one resolved pipeline state, kept by value in g.states for the
// frame.
struct GlState {
    ShadeState st;
    // A copy of the pipeline state's 64 bytes taken at resolve time, so the vertices queued under
    // this state keep the table they were drawn with.
    uint8_t fog_table[64];  // the ordinary port's fog
    GLuint program;
    // GL names for the units below texture_units; the rest stay 0 from the value-initialisation in
    // resolve.
    GLuint tex[2];
    // The target size at resolve time. It feeds the size uniform and the scissor's y flip.
    int32_t width, height;
    bool depth_test;
};

// All renderer state in one global. Vertices, runs and states gather between submits, while the
// programs, textures and GL objects persist for the whole process.
struct Gl {
    // Set by start before the context exists; any failure after that point exits the process.
    bool ready = false;
    // resolve reads this flag to pick the program, and apply reads it at submit to pick the
    // uniform types. Both must agree, so change it only when no draws are pending.
    bool ordinary = false;
    GLuint fog_table_tex = 0;
    const uint8_t* fog_table_uploaded = nullptr;
    // The 64 bytes last uploaded to fog_table_tex; apply compares incoming tables against it.
    uint8_t fog_table[64] = {};
    // Keyed by ordinary_key's bytes, so each distinct shape of combine compiles once.
    std::map<std::string, GLuint> ordinary_programs;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint fbo = 0, color_rb = 0, depth_rb = 0, vao = 0, vbo = 0, fog_tex = 0;
    // Compared by address only: a lookup rewritten in place at the same address is not uploaded
    // again.
    const int32_t* fog_uploaded = nullptr;
    int32_t width = 0, height = 0;
    // Keyed by program_for's bit key.
    std::map<int32_t, GLuint> programs;
    std::map<const TextureLevels*, GlTexture> textures;

    std::vector<GlVertex> vertices;
    std::vector<Run> runs;
    std::vector<GlState> states;
    // Reused between calls so raster_triangles does not allocate every time.
    std::vector<RVertex> expanded;  // indexed triangles, three vertices each
    // Together with current_serial and current_target, this lets resolve hand back g.states.back()
    // for consecutive draws with an unchanged serial and target size.
    bool current_valid = false;
    uint64_t current_serial = 0;
    Target current_target{};
    // It starts at 1 so that a new GlTexture's checked value of 0 can never match. raster_flush
    // raises it once per frame.
    uint64_t epoch = 1;
};

Gl g;

// Reports a fatal setup or shader failure and ends the process with status 1.
[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "gl-replay: %s\n", what);
    std::exit(1);
}

// Given to build_shade_state as its drain callback; here it does nothing.
void noop_drain() {}

// Returns the shader name. On a compile failure it prints the info log (at most 4096 bytes) and
// exits.
GLuint compile(GLenum kind, const std::string& text) {
    GLuint s = glCreateShader(kind);
    const char* p = text.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "%s\n", log);
        die("shader does not compile");
    }
    return s;
}

// A program of both shaders, its samplers on units 0 and 1 and the fog's
// texture on unit 2.
GLuint link_program(const char* vertex, const std::string& fragment, const char* fog_sampler) {
    GLuint p = glCreateProgram();
    glAttachShader(p, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(p, compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) die("program does not link");
    // glUniform1i acts on the current program, so the program must be bound before the sampler
    // units are assigned.
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "tex0"), 0);
    glUniform1i(glGetUniformLocation(p, "tex1"), 1);
    // A sampler that the shader declares but does not use can have location -1, and GL ignores a
    // glUniform call at -1. This is why the fog-less programs can take this line as well.
    glUniform1i(glGetUniformLocation(p, fog_sampler), 2);
    return p;
}

// The key packs the unit count into the low bits (0 to 2), then fog as 4, blend as 8 and depth as
// 16. For example, two units with fog and a depth test, without blending, give 2 | 4 | 16 = 22.
// Each key compiles once.
GLuint program_for(int32_t units, bool fog, bool blend, bool depth) {
    const int32_t key = units | (fog ? 4 : 0) | (blend ? 8 : 0) | (depth ? 16 : 0);
    auto it = g.programs.find(key);
    if (it != g.programs.end()) return it->second;
    // The defines must come after #version but before the shader body, and FRAGMENT_SHADER carries
    // no #version, so this prefix provides both.
    const std::string defs = "#version 330 core\n#define UNITS " + std::to_string(units) + "\n#define FOG " +
                             std::to_string(fog ? 1 : 0) + "\n#define BLEND " + std::to_string(blend ? 1 : 0) +
                             "\n#define DEPTH " + std::to_string(depth ? 1 : 0) + "\n";
    const GLuint p = link_program(VERTEX_SHADER, defs + FRAGMENT_SHADER, "fog_lut");
    g.programs[key] = p;
    return p;
}

// One combine of the ordinary port in float: out = f x other (+ local
// alpha), or local + f x (other - local), clamped, maybe inverted.
std::string combine_text(const CombineOp& op, const std::string& local, const std::string& other,
                         const std::string& local_alpha, const std::string& other_alpha, bool rgb) {
    // A factor other than local or other alpha becomes the literal zero.
    std::string f = op.factor == FACTOR_LOCAL ? local : op.factor == FACTOR_OTHER_ALPHA ? other_alpha : "0.0";
    if (op.factor_invert) f = "(1.0 - " + f + ")";
    std::string out = rgb ? "vec3(0.0)" : "0.0";
    // mix(local, other, f) computes local + f x (other - local), the second form named above.
    if (op.use_other && op.use_local) out = "mix(" + local + ", " + other + ", " + f + ")";
    else if (op.use_other) out = f + " * " + other;
    // Local is added here only when mix has not already included it. Worked example, with
    // use_other set, the factor local and add local: f is "t0.rgb", out becomes "t0.rgb * u1.rgb",
    // then "t0.rgb + t0.rgb * u1.rgb".
    if (op.add == ADD_LOCAL && !op.use_local) out = op.use_other ? local + " + " + out : local;
    if (op.add == ADD_LOCAL_ALPHA) out = local_alpha + " + " + out;
    out = "clamp(" + out + ", 0.0, 1.0)";
    if (op.invert) out = "(1.0 - " + out + ")";
    return out;
}

// Any select value other than texture or constant falls to the vertex colour.
std::string source_text(int32_t select, const char* vertex, const char* texture, const char* constant) {
    return select == SELECT_TEXTURE ? texture : select == SELECT_CONSTANT ? constant : vertex;
}

// Alpha matters when the alpha test is not the always test (7, the last entry of TESTS), or when
// either blend factor reads source alpha (codes 1 and 5, which blend_factor maps to GL_SRC_ALPHA
// and GL_ONE_MINUS_SRC_ALPHA). Otherwise the shader writes an alpha of 1.0.
bool alpha_matters(const ShadeState& st) {
    const auto uses_alpha = [](int32_t f) { return f == 1 || f == 5; };
    return st.alpha_function != 7 || uses_alpha(st.blend_src) || uses_alpha(st.blend_dst);
}

// The ordinary port's fragment shader for a state: the combines written
// out, nothing chosen per fragment that the state fixes.
std::string ordinary_fragment(const ShadeState& st) {
    // The perspective-correct v_st needs no division here, unlike the span-shader port, because GL
    // has already undone the factor of w.
    std::string t = "#version 330 core\nin vec4 v_rgba;\nin vec4 v_st;\nout vec4 frag;\n"
                    "uniform sampler2D tex0, tex1, fog_table;\nuniform vec2 scale0, scale1;\n"
                    "uniform vec4 constant_color;\nuniform vec3 fog_color;\nuniform float alpha_reference;\n"
                    "void main() {\n    vec4 tc = vec4(0.0);\n";
    // Unit 1 has nothing upstream of it, so its other colour and other alpha are zero.
    if (st.texture_units > 1) {
        t += "    vec4 t1 = texture(tex1, v_st.zw * scale1);\n";
        t += "    vec4 u1 = vec4(" + combine_text(st.tex[1].rgb, "t1.rgb", "vec3(0.0)", "t1.a", "0.0", true) + ", " +
             combine_text(st.tex[1].alpha, "t1.a", "0.0", "t1.a", "0.0", false) + ");\n";
    } else {
        t += "    vec4 u1 = vec4(0.0);\n";
    }
    // Unit 0 combines with unit 1's result u1, which is zero when only one unit is in use.
    if (st.texture_units > 0) {
        t += "    vec4 t0 = texture(tex0, v_st.xy * scale0);\n";
        t += "    tc = vec4(" + combine_text(st.tex[0].rgb, "t0.rgb", "u1.rgb", "t0.a", "u1.a", true) + ", " +
             combine_text(st.tex[0].alpha, "t0.a", "u1.a", "t0.a", "u1.a", false) + ");\n";
    }
    t += "    vec3 local = " + source_text(st.color_local, "v_rgba.rgb", "tc.rgb", "constant_color.rgb") + ";\n";
    t += "    vec3 other = " + source_text(st.color_other, "v_rgba.rgb", "tc.rgb", "constant_color.rgb") + ";\n";
    t += "    float la = " + source_text(st.alpha_local, "v_rgba.a", "tc.a", "constant_color.a") + ";\n";
    t += "    float oa = " + source_text(st.alpha_other, "v_rgba.a", "tc.a", "constant_color.a") + ";\n";
    t += "    vec4 o = vec4(" + combine_text(st.color, "local", "other", "la", "oa", true) + ", ";
    t += (alpha_matters(st) ? combine_text(st.alpha, "la", "oa", "la", "oa", false) : std::string("1.0")) + ");\n";
    // The rounded alpha, a whole number from 0 to 255, is compared with alpha_reference, which
    // apply sets as a float on the same 0 to 255 scale.
    if (st.alpha_function != 7) {
        static const char* const TESTS[8] = {"false", "<", "==", "<=", ">", "!=", ">=", "true"};
        t += "    if (!(floor(o.a * 255.0 + 0.5) " + std::string(TESTS[st.alpha_function]) +
             " alpha_reference)) discard;\n";
    }
    // With the clip w equal to 1/oow, 1/gl_FragCoord.w recovers w. The index 4 log2 w plus half a
    // texel centres on the table's entries: for w = 16 it is (16 + 0.5) / 64, which reads entry
    // 16. Values of w below 1 clamp to entry 0.
    if (st.fog_lut)
        t += "    float f = texture(fog_table, vec2((4.0 * log2(max(1.0 / gl_FragCoord.w, 1.0)) + 0.5) / 64.0, 0.5)).r;\n"
             "    o.rgb = mix(o.rgb, fog_color, f);\n";
    t += "    frag = o;\n}\n";
    return t;
}

// What the ordinary port's shader depends on, as bytes: cheaper to look up
// than the shader's text.
std::string ordinary_key(const ShadeState& st) {
    // Every field is narrowed to one char, so keys stay distinct only while each value fits in a
    // byte.
    const auto ops = [](const CombineOp& op) {
        return std::string{char(op.use_other), char(op.use_local), char(op.add), char(op.factor),
                           char(op.factor_invert), char(op.invert)};
    };
    std::string key{char(st.texture_units), char(st.color_local), char(st.color_other), char(st.alpha_local),
                    char(st.alpha_other), char(st.alpha_function), char(st.fog_lut != nullptr),
                    char(alpha_matters(st))};
    key += ops(st.color) + ops(st.alpha);
    // Only the units in use contribute, so states that differ only in an unused unit share a
    // program.
    for (int32_t u = 0; u < st.texture_units; ++u) key += ops(st.tex[u].rgb) + ops(st.tex[u].alpha);
    return key;
}

GLuint ordinary_program(const ShadeState& st) {
    const std::string key = ordinary_key(st);
    auto it = g.ordinary_programs.find(key);
    if (it != g.ordinary_programs.end()) return it->second;
    const GLuint p = link_program(ORDINARY_VERTEX_SHADER, ordinary_fragment(st), "fog_table");
    g.ordinary_programs[key] = p;
    return p;
}

// The GL texture holding a decoded texture; uploaded again only when its
// texels changed (checked once per epoch, as the pipeline's cache does).
GLuint texture_for(const TextureLevels* lv) {
    // operator[] creates an empty entry the first time a TextureLevels is seen.
    GlTexture& t = g.textures[lv];
    const int32_t last = lv->level_count - 1;
    // The count runs to the end of the last level. Example: a 4 x 4 texture with levels at bases
    // 0, 16 and 20 gives 20 + 1 x 1 = 21 texels.
    const size_t count = size_t(lv->base[last]) + size_t(lv->width_mask[last] + 1) * size_t(lv->height_mask[last] + 1);
    // Once checked in this epoch, a texture is not compared again, so a change to its texels
    // within the same frame shows only after the next flush.
    if (t.id && t.checked == g.epoch) return t.id;
    const bool same = t.id && t.texels == lv->texels && t.copy.size() == count &&
                      std::memcmp(t.copy.data(), lv->texels, count * 4) == 0;
    t.checked = g.epoch;
    if (same) return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    t.texels = lv->texels;
    t.copy.assign(lv->texels, lv->texels + count);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Each level is uploaded from its own base, with the width and height taken as mask + 1.
    for (int32_t k = 0; k <= last; ++k)
        glTexImage2D(GL_TEXTURE_2D, k, GL_RGBA8, lv->width_mask[k] + 1, lv->height_mask[k] + 1, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, lv->texels + lv->base[k]);
    // Limiting the levels to those uploaded keeps the texture complete for the mipmapped filters
    // that set_unit picks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, last);
    return t.id;
}

// Storage is allocated only on the first call or when the size changes. The 565 colour and 16-bit
// depth match the board's formats, so the read-back and the depth codes keep the board's
// precision.
void ensure_target(int32_t width, int32_t height) {
    if (g.fbo && width == g.width && height == g.height) return;
    if (!g.fbo) {
        glGenFramebuffers(1, &g.fbo);
        glGenRenderbuffers(1, &g.color_rb);
        glGenRenderbuffers(1, &g.depth_rb);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, g.color_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, g.depth_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.color_rb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth_rb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) die("framebuffer incomplete");
    g.width = width;
    g.height = height;
    // The viewport follows the new size, since the vertex shaders map against the size uniform
    // over the full target.
    glViewport(0, 0, width, height);
}

// Codes other than 1, 4 and 5 all become GL_ZERO.
GLenum blend_factor(int32_t code) {
    switch (code) {
        case 1: return GL_SRC_ALPHA;
        case 4: return GL_ONE;
        case 5: return GL_ONE_MINUS_SRC_ALPHA;
        default: return GL_ZERO;
    }
}

void set_unit(int32_t unit, const ShadeTexture& tx, GLuint id, GLint location) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id);
    const bool mip = tx.mipmap;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    tx.min_bilinear ? (mip ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR)
                                    : (mip ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tx.mag_bilinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, tx.clamp_s ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, tx.clamp_t ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    // The board takes level floor(lambda); GL's nearest level is about
    // round(lambda), so half a level less gives the same choice.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, mip ? tx.lod_bias - 0.5f : tx.lod_bias);
    // scale_s is level-0 texels per coordinate unit times 256.
    const TextureLevels& lv = *tx.levels;
    // scale_s / 256 gives texels per coordinate unit, and dividing by the level-0 width converts
    // that to normalised coordinates. For example, 8192 on a 64-wide texture gives 32 texels per
    // unit, a scale of 0.5.
    glUniform2f(location, lv.scale_s[0] / 256.0f / float(lv.width_mask[0] + 1),
                lv.scale_t[0] / 256.0f / float(lv.height_mask[0] + 1));
}

// Fills two ivec4 slots, k and k + 1. In the shader, factor builds f = ((local & x) | (other_alpha
// & y)) ^ z from slot k + 1 and then adds f >> 7, so 255 becomes 256 (a full factor) while 127
// stays 127. channel adds the masked products from slot k, clamps to 0..255 and xors the result
// with slot k + 1's w.
void set_op(GLint* v, int32_t k, const CombineOp& op) {
    const int32_t a[8] = {op.add_local_mask,    op.add_local_alpha_mask,    op.other_mask, op.local_mask,
                          op.factor_local_mask, op.factor_other_alpha_mask, op.factor_xor, op.result_xor};
    std::memcpy(v + k * 4, a, sizeof a);
}

// Slots 0 and 2 are unit 0's combines, 4 and 6 are unit 1's, and 8 and 10 are the final colour and
// alpha, matching the shader's calls combine(0, 2, ...), combine(4, 6, ...) and combine(8, 10,
// ...).
void apply(const GlState& s) {
    const ShadeState& st = s.st;
    glUseProgram(s.program);
    const GLuint p = s.program;
    glUniform2f(glGetUniformLocation(p, "size"), float(s.width), float(s.height));
    // Zeroed, so an unused unit's combines have all-zero masks.
    GLint ops[48] = {};
    set_op(ops, 0, st.tex[0].rgb);
    set_op(ops, 2, st.tex[0].alpha);
    set_op(ops, 4, st.tex[1].rgb);
    set_op(ops, 6, st.tex[1].alpha);
    set_op(ops, 8, st.color);
    set_op(ops, 10, st.alpha);
    glUniform4iv(glGetUniformLocation(p, "op"), 12, ops);
    // The order matches the shader's src[0..3]: colour local, colour other, alpha local, alpha
    // other.
    const SourceMasks* m[4] = {&st.color_local_from, &st.color_other_from, &st.alpha_local_from, &st.alpha_other_from};
    GLint src[12];
    for (int32_t i = 0; i < 4; ++i) {
        src[i * 3] = m[i]->vertex;
        src[i * 3 + 1] = m[i]->texture;
        src[i * 3 + 2] = m[i]->constant;
    }
    glUniform3iv(glGetUniformLocation(p, "src"), 4, src);
    glUniform3i(glGetUniformLocation(p, "alpha_pass"), st.alpha_pass.less, st.alpha_pass.equal, st.alpha_pass.greater);
    // In ordinary programs these three names are float uniforms, and an integer setter does not
    // change them; the float values are set in the branch below instead.
    glUniform1i(glGetUniformLocation(p, "alpha_reference"), st.alpha_reference);
    glUniform4i(glGetUniformLocation(p, "constant_color"), st.constant_r, st.constant_g, st.constant_b, st.constant_a);
    glUniform3i(glGetUniformLocation(p, "fog_color"), st.fog_r, st.fog_g, st.fog_b);
    // The general texture combine also passes a texel through unchanged.
    glUniform1i(glGetUniformLocation(p, "unit_pass"), 0);
    if (st.texture_units > 0) set_unit(0, st.tex[0], s.tex[0], glGetUniformLocation(p, "scale0"));
    if (st.texture_units > 1) set_unit(1, st.tex[1], s.tex[1], glGetUniformLocation(p, "scale1"));
    if (g.ordinary) {
        glUniform4f(glGetUniformLocation(p, "constant_color"), float(st.constant_r) / 255.0f,
                    float(st.constant_g) / 255.0f, float(st.constant_b) / 255.0f, float(st.constant_a) / 255.0f);
        glUniform3f(glGetUniformLocation(p, "fog_color"), float(st.fog_r) / 255.0f, float(st.fog_g) / 255.0f,
                    float(st.fog_b) / 255.0f);
        glUniform1f(glGetUniformLocation(p, "alpha_reference"), float(st.alpha_reference));
        if (st.fog_lut) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, g.fog_table_tex);
            // The table is uploaded only when its bytes differ from the last upload.
            if (std::memcmp(g.fog_table, s.fog_table, sizeof g.fog_table) != 0) {
                std::memcpy(g.fog_table, s.fog_table, sizeof g.fog_table);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 64, 1, 0, GL_RED, GL_UNSIGNED_BYTE, g.fog_table);
            }
        }
    } else if (st.fog_lut) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, g.fog_tex);
        // Unlike the ordinary path, this compares the lookup's address, not its contents.
        if (g.fog_uploaded != st.fog_lut) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R32I, FOG_LUT_SIZE, 1, 0, GL_RED_INTEGER, GL_INT, st.fog_lut);
            g.fog_uploaded = st.fog_lut;
        }
    }
    // Depth: the w-buffer code is the fragment's depth; GL's functions come
    // in the board's order (never, <, =, <=, >, !=, >=, always).
    if (s.depth_test) {
        glEnable(GL_DEPTH_TEST);
        // GL's comparison enums from GL_NEVER to GL_ALWAYS are consecutive, so adding the board's
        // code selects the matching test.
        glDepthFunc(GLenum(GL_NEVER + st.depth_function));
        glDepthMask(st.depth_write ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glEnable(GL_SCISSOR_TEST);
    // GL's scissor counts y from the bottom. With a height of 480 and clip rows 100 to 200, the
    // box starts at y = 280 and is 100 high.
    glScissor(st.clip_x0, s.height - st.clip_y1, st.clip_x1 - st.clip_x0, st.clip_y1 - st.clip_y0);
    if (st.cull_negative) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // positive area with y down is clockwise once y points up
    } else {
        glDisable(GL_CULL_FACE);
    }
    // Source factor one with destination factor zero just replaces the pixel, so blending is
    // switched off. program_for takes the same test as its BLEND define.
    if (st.blend_src == 4 && st.blend_dst == 0) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(blend_factor(st.blend_src), blend_factor(st.blend_dst));
    }
}

// All of the frame's vertices go up in one buffer, then each run is drawn; apply is called only
// when a run's state index differs from the previous one.
void submit() {
    if (g.runs.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(GlVertex)), g.vertices.data(), GL_STREAM_DRAW);
    int32_t applied = -1;
    for (const Run& r : g.runs) {
        if (r.state != applied) {
            const GlState& s = g.states[size_t(r.state)];
            apply(s);
            applied = r.state;
        }
        glDrawArrays(r.mode, r.first, r.count);
    }
    g.runs.clear();
    g.vertices.clear();
    g.states.clear();
    // The cached state in resolve pointed at g.states.back(), which no longer exists after the
    // clear.
    g.current_valid = false;
}

// The first call from any entry point creates the context; later calls return at once.
void start() {
    if (g.ready) return;
    g.ready = true;
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The surfaceless Mesa platform needs no window. When it is not available, the default display
    // is tried.
    if (get_platform_display) g.display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (g.display == EGL_NO_DISPLAY) g.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (g.display == EGL_NO_DISPLAY || !eglInitialize(g.display, nullptr, nullptr)) die("no EGL display");
    if (!eglBindAPI(EGL_OPENGL_API)) die("no desktop OpenGL through EGL");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // No config and no surface: everything is drawn into the framebuffer object that ensure_target
    // builds.
    g.context = eglCreateContext(g.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (g.context == EGL_NO_CONTEXT) die("no OpenGL 3.3 context");
    if (!eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context)) die("context not made current");
    // A core profile context draws nothing without a bound vertex array object.
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, x)));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, r)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, s0)));
    // The integer fog lookup needs nearest filtering, because an integer texture with a linear
    // filter is incomplete in GL.
    glGenTextures(1, &g.fog_tex);
    glBindTexture(GL_TEXTURE_2D, g.fog_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenTextures(1, &g.fog_table_tex);
    glBindTexture(GL_TEXTURE_2D, g.fog_table_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The texture starts out holding g.fog_table's initial contents, so apply's comparison begins
    // in step with the GPU copy.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 64, 1, 0, GL_RED, GL_UNSIGNED_BYTE, g.fog_table);
}

// Reuses the last resolved state while the pipeline state's serial and the target's size match
// those seen last. Otherwise it builds a new GlState and appends it.
const ShadeState* resolve(const PipelineState& state, const Target& target) {
    if (g.current_valid && state.serial == g.current_serial && target.width == g.current_target.width &&
        target.height == g.current_target.height)
        return &g.states.back().st;
    GlState s{};
    build_shade_state(s.st, state, target, g.epoch, false, &noop_drain);
    s.width = target.width;
    s.height = target.height;
    const ShadeState& st = s.st;
    const bool depth_test = state.depth_mode != 0;
    s.depth_test = depth_test;
    // Copied by value, so a later change to the pipeline's table does not alter vertices already
    // queued.
    std::memcpy(s.fog_table, state.fog_table, sizeof s.fog_table);
    s.program = g.ordinary ? ordinary_program(st)
                           : program_for(st.texture_units, st.fog_lut != nullptr,
                                         !(st.blend_src == 4 && st.blend_dst == 0), depth_test);
    for (int32_t i = 0; i < st.texture_units; ++i) s.tex[i] = texture_for(st.tex[i].levels);
    g.states.push_back(s);
    g.current_valid = true;
    g.current_serial = state.serial;
    g.current_target = target;
    // The pointer points into g.states and stays valid only until the next push_back or submit.
    return &g.states.back().st;
}

void add(GLenum mode, const PipelineState& state, const Target& target, const RVertex* v, int32_t count) {
    start();
    ensure_target(target.width, target.height);
    const ShadeState* st = resolve(state, target);
    // When the resolved state has no span, the primitive is dropped, although its state stays in
    // g.states.
    if (!st->span) return;
    const int32_t index = int32_t(g.states.size()) - 1;
    // A new run starts when the state index or the primitive mode changes; otherwise the vertices
    // extend the current run.
    if (g.runs.empty() || g.runs.back().state != index || g.runs.back().mode != mode)
        g.runs.push_back({mode, GLint(g.vertices.size()), 0, index});
    for (int32_t i = 0; i < count; ++i)
        g.vertices.push_back({v[i].x, v[i].y, v[i].oow, v[i].r, v[i].g, v[i].b, v[i].a, v[i].s0, v[i].t0,
                              state.unit1_own_st ? v[i].s1 : v[i].s0, state.unit1_own_st ? v[i].t1 : v[i].t0});
    g.runs.back().count += count;
}

}  // namespace

void raster_triangle(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b,
                     const RVertex& c) {
    const RVertex v[3] = {a, b, c};
    add(GL_TRIANGLES, state, target, v, 3);
}

// glDrawArrays takes no indices, so the corner indices are expanded into three full vertices per
// triangle. The corners array must hold 3 x triangle_count entries.
void raster_triangles(const PipelineState& state, const Target& target, const RVertex* vertices, int32_t,
                      const int32_t* corners, int32_t triangle_count) {
    g.expanded.clear();
    for (int32_t i = 0; i < 3 * triangle_count; ++i) g.expanded.push_back(vertices[corners[i]]);
    add(GL_TRIANGLES, state, target, g.expanded.data(), int32_t(g.expanded.size()));
}

void raster_line(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b) {
    const RVertex v[2] = {a, b};
    add(GL_LINES, state, target, v, 2);
}

// Pending draws are submitted first, so that they land before the clear.
void raster_clear(const Target& target, uint16_t color, uint16_t depth) {
    start();
    ensure_target(target.width, target.height);
    submit();
    // The scissor would limit glClear, and a depth mask of false would block the depth clear.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // The 565 colour splits as 5 bits of red, 6 of green and 5 of blue. For example, 0xF800 gives
    // red 31/31 with green and blue at 0.
    glClearColor(float(color >> 11) / 31.0f, float((color >> 5) & 63) / 63.0f, float(color & 31) / 31.0f, 1.0f);
    glClearDepth(double(depth) / 65535.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Does nothing before any drawing has started. Raising the epoch makes texture_for compare texels
// again and gives build_shade_state the new epoch.
void raster_flush() {
    if (!g.ready) return;
    submit();
    glFlush();
    ++g.epoch;
}

// GL clears every time: the tile words of the display's planes go unused.
int32_t raster_tile_count(int32_t, int32_t) { return 0; }

// This path has a single thread with no SIMD choice, so these calls are fixed stubs.
void raster_set_threads(int32_t) {}
int32_t raster_set_simd(int32_t) { return 0; }
int32_t raster_threads() { return 1; }

namespace gl {

// Chooses the ordinary port for the states resolved from now on.
void set_ordinary(bool on) { g.ordinary = on; }

// Returns 0 when nothing has been drawn yet. GL returns the bottom row first, so the rows are
// copied back in the opposite order.
int32_t read_back(std::vector<uint16_t>* out, int32_t* width, int32_t* height) {
    if (!g.ready || !g.fbo) return 0;
    submit();
    *width = g.width;
    *height = g.height;
    std::vector<uint16_t> upside_down(size_t(g.width) * size_t(g.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
    // An alignment of 2 keeps rows unpadded. For example, a width of 3 gives 6-byte rows, which
    // the default alignment of 4 would pad to 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glReadPixels(0, 0, g.width, g.height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, upside_down.data());
    out->resize(upside_down.size());
    for (int32_t y = 0; y < g.height; ++y)
        std::memcpy(out->data() + size_t(y) * size_t(g.width),
                    upside_down.data() + size_t(g.height - 1 - y) * size_t(g.width), size_t(g.width) * 2);
    return 1;
}

// Starts the context first, since glGetString needs a current context.
const char* renderer() {
    start();
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

}  // namespace gl
}  // namespace rast
