// The library's drawing calls on arbitrary vertices, between arbitrary state
// calls (any codes, taken or ignored by the library), a texture downloaded
// and sourced with arbitrary descriptions, and in generation 3 arbitrary
// vertex layouts. Nothing may be written outside the colour and depth
// buffers (the address sanitizer guards their ends) nor outside the clip
// windows set (every pixel outside them keeps the clear colour).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rast/rast.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr int32_t WIDTH = 512, HEIGHT = 384;
constexpr uint32_t CLEAR_COLOUR = 0x00563412;  // 0xAABBGGRR
constexpr uint16_t CLEAR_PIXEL = ((0x12 >> 3) << 11) | ((0x34 >> 2) << 5) | (0x56 >> 3);
// A vertex record reaches past the largest layout offset the library takes.
constexpr size_t VERTEX_BYTES = 4096 + 16;
constexpr int32_t VERTICES = 12;

std::vector<uint8_t> default_state;
std::vector<uint8_t> vertex_pool(VERTICES * VERTEX_BYTES);
// Room for the largest chain a description can name (256 x 256 at 16 bits
// with every level below it): the library reads as much as the description says.
uint16_t texels[256 * 256 * 2];

// Reads the input front to back; past its end every value is 0.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t i32() {
        int32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= int32_t(byte()) << (8 * k);
        return v;
    }
    // Mostly the small codes the library defines and their neighbours,
    // sometimes any 32-bit value.
    int32_t code() {
        const uint8_t b = byte();
        return b < 0xf0 ? int32_t(b % 12) - 1 : i32();
    }
    float f32() {
        const int32_t bits = i32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

void save_default_state() {
#if RIPLA_GEN == 2
    RastState s;
    rastGetState(&s);
    default_state.assign(reinterpret_cast<uint8_t*>(&s), reinterpret_cast<uint8_t*>(&s) + sizeof s);
#else
    int32_t size = 0;
    FUZZ_CHECK(rastGet(RAST_QUERY_STATE_SIZE, 4, &size) == 4 && size > 0);
    default_state.resize(size_t(size));
    rastGetState(default_state.data());
#endif
}

void restore_default_state() {
#if RIPLA_GEN == 2
    RastState s;
    std::memcpy(&s, default_state.data(), sizeof s);
    rastSetState(&s);
#else
    rastSetState(default_state.data());
#endif
}

void state_call(Input& in) {
    switch (in.byte() % 22) {
    case 0: rastDepthBufferMode(in.code()); break;
    case 1: rastDepthBufferFunction(in.code()); break;
    case 2: rastDepthMask(in.code()); break;
    case 3: rastAlphaTestFunction(in.code()); break;
    case 4: rastAlphaTestReferenceValue(in.byte()); break;
    case 5: rastCullMode(in.code()); break;
    case 6: rastOrigin(in.code()); break;
    case 7: {
        const int32_t a = in.code(), b = in.code(), c = in.code(), d = in.code(), e = in.code();
        rastColorCombine(a, b, c, d, e);
        break;
    }
    case 8: {
        const int32_t a = in.code(), b = in.code(), c = in.code(), d = in.code(), e = in.code();
        rastAlphaCombine(a, b, c, d, e);
        break;
    }
    case 9: {
        const int32_t a = in.code(), b = in.code(), c = in.code(), d = in.code();
        rastAlphaBlendFunction(a, b, c, d);
        break;
    }
    case 10: rastConstantColorValue(uint32_t(in.i32())); break;
    case 11: {
        const int32_t u = in.code(), a = in.code(), b = in.code(), c = in.code(), d = in.code(),
                      e = in.code(), f = in.code();
        rastTexCombine(u, a, b, c, d, e, f);
        break;
    }
    case 12: rastFogMode(in.code()); break;
    case 13: rastFogColorValue(uint32_t(in.i32())); break;
    case 14: {
        uint8_t table[RAST_FOG_TABLE_SIZE];
        for (uint8_t& t : table) t = in.byte();
        rastFogTable(table);
        break;
    }
    case 15: {
        const int32_t u = in.code(), a = in.code(), b = in.code();
        rastTexFilterMode(u, a, b);
        break;
    }
    case 16: {
        const int32_t u = in.code(), a = in.code(), b = in.code();
        rastTexMipMapMode(u, a, b);
        break;
    }
    case 17: {
        const int32_t u = in.code();
        rastTexLodBiasValue(u, in.f32());
        break;
    }
    case 18: {
        const int32_t u = in.code(), a = in.code(), b = in.code();
        rastTexClampMode(u, a, b);
        break;
    }
    case 19: {
        // A texture of the fixed texels under any description, at any address.
        const int32_t unit = in.code();
        const uint32_t address = in.byte() < 0xf0 ? uint32_t(in.byte()) * 8 : uint32_t(in.i32());
        RastTexInfo info{in.code(), in.code(), in.code(), in.code(), texels};
        const int32_t even_odd = in.code();
        if (in.byte() & 1) rastTexDownloadMipMap(unit, address, even_odd, &info);
        rastTexSource(unit, address, even_odd, &info);
        break;
    }
#if RIPLA_GEN == 2
    case 20: {
        const uint32_t type = uint32_t(in.code());
        rastHints(type, uint32_t(in.i32()));
        break;
    }
#else
    case 20: rastCoordinateSpace(in.code()); break;
    case 21: {
        // Around the parameter codes (wrapping: a code may be any value).
        const int32_t parameter =
            in.byte() < 0xf0 ? int32_t(uint32_t(in.code()) + 0x40 - 5) : in.i32();
        const int32_t offset = in.byte() < 0xf0 ? int32_t(in.byte()) * 4 : in.i32();
        rastVertexLayout(parameter, offset, in.code());
        break;
    }
#endif
    default: break;
    }
}

// A vertex record filled from the input: its first 64 bytes, repeated, so
// any layout offset reads values the input chose.
const void* vertex_from(Input& in, int32_t slot) {
    uint8_t* v = vertex_pool.data() + size_t(slot) * VERTEX_BYTES;
    uint8_t head[64];
    for (uint8_t& b : head) b = in.byte();
    for (size_t k = 0; k < VERTEX_BYTES; k += sizeof head)
        std::memcpy(v + k, head, std::min(sizeof head, VERTEX_BYTES - k));
    return v;
}

// Every pixel outside the box still holds the clear colour.
FUZZ_NO_COVERAGE void check_outside_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    static std::vector<uint16_t> frame(size_t(WIDTH) * HEIGHT);
    static const std::vector<uint16_t> cleared(WIDTH, CLEAR_PIXEL);
    FUZZ_CHECK(rastReadRegion(1, 0, 0, WIDTH, HEIGHT, WIDTH * 2, frame.data()));
    x0 = std::clamp(x0, 0, WIDTH);
    x1 = std::clamp(x1, x0, WIDTH);
    for (int32_t y = 0; y < HEIGHT; ++y) {
        const uint16_t* row = frame.data() + size_t(y) * WIDTH;
        if (y < y0 || y >= y1) {
            FUZZ_CHECK(std::memcmp(row, cleared.data(), WIDTH * 2) == 0);
        } else {
            FUZZ_CHECK(std::memcmp(row, cleared.data(), size_t(x0) * 2) == 0);
            FUZZ_CHECK(std::memcmp(row + x1, cleared.data(), size_t(WIDTH - x1) * 2) == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("RIPLA_PLATFORM", "headless", 1);
    // Two threads, so that the workers, the batches and their hand-over are
    // fuzzed too; the image is the same for any count.
    setenv("RIPLA_RAST_THREADS", "2", 1);
    unsetenv("RIPLA_BOARD");
    unsetenv("RIPLA_RAST_RECORD");
    rastInit();
    FUZZ_CHECK(rastOpenDisplay(nullptr, RAST_RES_512x384, 0, 1, 0, 2, 1));
    save_default_state();
    for (size_t i = 0; i < sizeof texels / sizeof texels[0]; ++i) texels[i] = uint16_t(i * 2654435761u >> 7);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    restore_default_state();
    rastBufferClear(CLEAR_COLOUR, 0, 0x8000);

    // Every clip window set, as one box: the pixels outside it must keep the
    // clear colour whichever window the library took.
    int32_t box_x0 = in.i32() % 1024, box_y0 = in.i32() % 1024;
    int32_t box_x1 = in.i32() % 1024, box_y1 = in.i32() % 1024;
    rastClipWindow(box_x0, box_y0, box_x1, box_y1);
    auto widen = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        box_x0 = std::min({box_x0, x0, x1});
        box_x1 = std::max({box_x1, x0, x1});
        box_y0 = std::min({box_y0, y0, y1});
        box_y1 = std::max({box_y1, y0, y1});
    };
    widen(box_x0, box_y0, box_x1, box_y1);

    int32_t operations = 0;
    while (!in.empty() && operations++ < 64) {
        switch (in.byte() % 8) {
        case 0:
        case 1:
            state_call(in);
            break;
        case 2: {
            const int32_t x0 = in.i32(), y0 = in.i32(), x1 = in.i32(), y1 = in.i32();
            rastClipWindow(x0, y0, x1, y1);
            widen(x0, y0, x1, y1);
            break;
        }
        case 3:
        case 4: {
            const void* a = vertex_from(in, 0);
            const void* b = vertex_from(in, 1);
            const void* c = vertex_from(in, 2);
            rastDrawTriangle(a, b, c);
            break;
        }
        case 5: {
            const void* a = vertex_from(in, 0);
            const void* b = vertex_from(in, 1);
            rastDrawLine(a, b);
            break;
        }
        case 6:
        case 7: {
#if RIPLA_GEN == 3
            const int32_t mode = in.code();
            const int32_t count = in.byte() < 0xf8 ? int32_t(in.byte() % (VERTICES + 1)) : in.i32();
            const void* pointers[VERTICES];
            const int32_t filled = std::clamp(count, 0, VERTICES);
            for (int32_t i = 0; i < filled; ++i) pointers[i] = vertex_from(in, i);
            if (in.byte() & 1) {
                rastDrawVertexArray(mode, filled, pointers);
            } else {
                // Records one after the other in the pool.
                rastDrawVertexArrayContiguous(mode, filled, vertex_pool.data(),
                                              int32_t(VERTEX_BYTES));
            }
#else
            const void* a = vertex_from(in, 0);
            const void* b = vertex_from(in, 1);
            const void* c = vertex_from(in, 2);
            rastDrawTriangle(a, c, b);
#endif
            break;
        }
        }
    }

    check_outside_box(box_x0, box_y0, box_x1, box_y1);
    return 0;
}
