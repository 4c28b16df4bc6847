// The simulated board: what RIPLA_BOARD says the hardware reports and which
// display opens it refuses, so that every start-up branch of the application
// can be run on a machine without the board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rast {

// A display open the board refuses: a resolution code with a colour-buffer
// count, or with any count when color_buffers is 0.
struct Refusal {
    int32_t resolution;
    int32_t color_buffers;
};

struct BoardSettings {
    int32_t texture_units = 2;               // reported; the pipeline draws with at most 2
    int32_t board_type = 3;                  // generation-2 board type, any value
    std::string name = "Ripla Software Rasterizer";  // generation-3 hardware name
    std::vector<Refusal> refusals;
    bool fail_query = false;       // the hardware / unit-count query answers nothing
    bool fail_state_size = false;  // the state-size query answers nothing
    uint32_t texture_memory = 4u << 20;      // bytes per texture unit
};

enum : int32_t { MAX_REPORTED_UNITS = 8, MAX_NAME_LENGTH = 255 };
constexpr uint32_t MAX_TEXTURE_MEMORY = 256u << 20;

// Parses the comma-separated settings (null or "" gives the defaults). On a
// malformed or unknown setting, writes one line into error and returns 0.
int parse_board_settings(BoardSettings* out, const char* text, std::string* error);

bool board_refuses(const BoardSettings& board, int32_t resolution, int32_t color_buffers);

}  // namespace rast
