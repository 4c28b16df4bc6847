/*
 * Allocates, clears, rotates and reads the buffers of the open display. screen_allocate first
 * releases whatever the Screen held, then builds each colour buffer and the depth buffer through
 * allocate_pixels; on any failure it releases everything, so the Screen is either fully open or
 * fully closed. screen_rotate moves the front index around the ring. screen_read copies from the
 * front or back buffer once the rectangle has been checked against the open size.
 */
#include "platform/rast/screen.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rast {
namespace {

// Buffers start on a cache line. The span shaders load and store rows
// unaligned and do not depend on it.
constexpr std::align_val_t BUFFER_ALIGNMENT{64};

// Nothing known of the tiles yet. Null pixels when memory runs out.
PixelBuffer allocate_pixels(int32_t width, int32_t height) {
    const size_t count = size_t(width) * size_t(height);
    // With std::nothrow, p is null when memory runs out. The block must be freed with the same
    // alignment, which PixelBuffer::Free does.
    void* p = ::operator new(count * sizeof(uint16_t), BUFFER_ALIGNMENT, std::nothrow);
    PixelBuffer b{std::unique_ptr<uint16_t[], PixelBuffer::Free>(static_cast<uint16_t*>(p)), nullptr};
    // The trailing () zeroes every tile word.
    b.tiles.reset(new (std::nothrow) uint32_t[size_t(raster_tile_count(width, height))]());
    // If either allocation fails, pixels is left null, and that is the only field callers test.
    if (!b.tiles) b.pixels.reset();
    return b;
}

}  // namespace

void PixelBuffer::Free::operator()(uint16_t* p) const {
    ::operator delete(p, BUFFER_ALIGNMENT);
}

int resolution_size(int32_t code, int32_t* width, int32_t* height) {
    struct Mode {
        int32_t code, width, height;
    };
    static const Mode MODES[] = {{3, 512, 384},   {7, 640, 480},    {8, 800, 600},
                                 {12, 1024, 768}, {13, 1280, 1024}, {14, 1600, 1200}};
    for (const Mode& m : MODES) {
        if (m.code == code) {
            if (width) *width = m.width;
            if (height) *height = m.height;
            return 1;
        }
    }
    return 0;
}

int screen_allocate(Screen* display, int32_t width, int32_t height, int32_t color_buffers) {
    // Releasing first means no buffer from an earlier open survives, even when this allocation
    // fails partway.
    screen_release(display);
    size_t count = size_t(width) * size_t(height);
    for (int32_t i = 0; i < color_buffers; ++i) {
        display->color[i] = allocate_pixels(width, height);
        if (!display->color[i].pixels) {
            screen_release(display);
            return 0;
        }
        std::fill_n(display->color[i].pixels.get(), count, uint16_t(0));
    }
    display->depth = allocate_pixels(width, height);
    if (!display->depth.pixels) {
        screen_release(display);
        return 0;
    }
    // 0xffff is the farthest 16-bit depth, so the first fragment drawn passes a less-than test.
    std::fill_n(display->depth.pixels.get(), count, uint16_t(0xffff));
    display->width = width;
    display->height = height;
    display->color_buffer_count = color_buffers;
    // With front 0, buffer 1 is the first back buffer the pipeline draws into.
    display->front = 0;
    display->open = true;
    return 1;
}

void screen_release(Screen* display) {
    for (PixelBuffer& b : display->color) b = PixelBuffer{};
    display->depth = PixelBuffer{};
    display->open = false;
    display->width = display->height = 0;
    display->color_buffer_count = 0;
    display->front = 0;
}

void screen_rotate(Screen* display) {
    // With two buffers, front runs 0, 1, 0. With three it runs 0, 1, 2, 0. The back buffer, front
    // + 1, is the one presented next.
    display->front = (display->front + 1) % display->color_buffer_count;
}

int screen_read(const Screen& display, int32_t buffer, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t stride_bytes, void* dst) {
    if (!display.open || !dst || (buffer != 0 && buffer != 1)) return 0;
    if (width <= 0 || height <= 0 || x < 0 || y < 0) return 0;
    // The sums are taken in 64 bits so that a large x or width cannot wrap past the check.
    if (int64_t(x) + width > display.width || int64_t(y) + height > display.height) return 0;
    if (int64_t(stride_bytes) < int64_t(width) * 2) return 0;
    const uint16_t* src = buffer == 1 ? display.back() : display.front_pixels();
    uint8_t* out = static_cast<uint8_t*>(dst);
    for (int32_t row = 0; row < height; ++row) {
        // Source rows are display.width pixels apart, so row y + row starts at (y + row) * width +
        // x. The destination advances by stride_bytes, which may include padding.
        std::memcpy(out + size_t(row) * size_t(stride_bytes),
                    src + size_t(y + row) * size_t(display.width) + size_t(x),
                    size_t(width) * sizeof(uint16_t));
    }
    return 1;
}

}  // namespace rast
