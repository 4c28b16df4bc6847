// What gl-replay needs beyond the pipeline's entry points that
// gl_pipeline.cpp defines with OpenGL.
#pragma once

#include <cstdint>
#include <vector>

namespace rast::gl {

// Waits for every queued draw and reads the colour buffer as RGB565, rows
// top down. 0 when nothing was ever drawn.
int32_t read_back(std::vector<uint16_t>* out, int32_t* width, int32_t* height);

// The GL_RENDERER string (starts the context).
const char* renderer();

}  // namespace rast::gl
