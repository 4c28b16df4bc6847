// Stand-in for the rasterizer and the clock: records every call the
// tessellation makes, state calls with their arguments and drawing calls
// with copies of their vertices, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/screen_vertex.h"

struct RastCall {
    std::string name;              // the library function's name
    std::vector<int64_t> args;     // integer arguments (colours as unsigned)
    std::vector<ScreenVertex> vertices;
};

extern std::vector<RastCall> rast_calls;
extern uint32_t fake_time_ms;  // what os_time_ms answers

// The calls named name, in order.
std::vector<RastCall> calls_named(const std::string& name);
// The drawing calls only (triangles, lines, vertex arrays).
std::vector<RastCall> draw_calls_only();
