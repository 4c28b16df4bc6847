// What gl-replay needs beyond the pipeline's entry points that
// gl_pipeline.cpp defines with OpenGL.
#pragma once

#include <cstdint>
#include <vector>

namespace rast::gl {

// Waits for every queued draw and reads the colour buffer as RGB565, rows
// top down. 0 when nothing was ever drawn.
int32_t read_back(std::vector<uint16_t>* out, int32_t* width, int32_t* height);

// Draws as an ordinary OpenGL port of the viewer would (float combines,
// GL's depth test, early depth testing possible) instead of emulating the
// board bit for bit. Set before the first draw.
void set_ordinary(bool on);

// The GL_RENDERER string (starts the context).
const char* renderer();

}  // namespace rast::gl
