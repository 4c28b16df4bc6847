// The open display: two or three RGB565 colour buffers that rotate at every
// swap and one 16-bit depth buffer, all width x height with stride = width.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rast/core/pipeline.h"

namespace rast {

// Width and height of a resolution code; 0 for a code the board doesn't have.
int resolution_size(int32_t code, int32_t* width, int32_t* height);

// Packs a 0xAABBGGRR colour into RGB565 (the top bits of each channel).
inline uint16_t color_to_565(uint32_t color) {
    uint32_t r = color & 0xff, g = (color >> 8) & 0xff, b = (color >> 16) & 0xff;
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

struct PixelBuffer {
    struct Free {
        void operator()(uint16_t* p) const;
    };
    std::unique_ptr<uint16_t[], Free> pixels;
    std::unique_ptr<uint32_t[]> tiles;  // what the pipeline knows of each tile (Target)
};

enum : int32_t { MAX_COLOR_BUFFERS = 3 };

struct Screen {
    bool open = false;
    uint32_t id = 0;  // changes at every open; generation 3 hands it out as the context
    int32_t width = 0, height = 0;
    int32_t color_buffer_count = 0;
    int32_t front = 0;  // index of the presented buffer; the back buffer follows it
    PixelBuffer color[MAX_COLOR_BUFFERS];
    PixelBuffer depth;

    uint16_t* back() const { return color[(front + 1) % color_buffer_count].pixels.get(); }
    uint16_t* front_pixels() const { return color[front].pixels.get(); }
    // Where the pipeline draws: the back buffer and the depth buffer.
    Target target() const {
        const PixelBuffer& b = color[(front + 1) % color_buffer_count];
        return Target{b.pixels.get(), depth.pixels.get(), width, height, b.tiles.get(), depth.tiles.get()};
    }
};

// Allocates the buffers (colour cleared to black, depth to farthest); 0 when
// memory runs out.
int screen_allocate(Screen* display, int32_t width, int32_t height, int32_t color_buffers);
void screen_release(Screen* display);

// The back buffer becomes the front buffer; the next one in the ring becomes
// the back buffer.
void screen_rotate(Screen* display);
// Copies a rectangle of buffer 0 (front) or 1 (back), top row first; 0 when
// the rectangle is empty or not wholly inside the display.
int screen_read(const Screen& display, int32_t buffer, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t stride_bytes, void* dst);

}  // namespace rast
