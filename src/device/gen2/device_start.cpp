#include "device/device_info.h"
#include "platform/rast/rast.h"

// Texture units of board 0, read from the configuration whose layout its type
// decides; 0 for a board type the program does not know.
static int32_t board_texture_units(const RastBoard& board) {
    switch (board.type) {
    case 0:
    case 3: return board.config[2];  // after frame-buffer memory and revision
    case 1: return board.config[1];  // after frame-buffer memory
    case 2: return 1;
    default: return 0;
    }
}

int device_start() {
    rastInit();
    device_info.color_buffers = 3;
    RastHwConfig hardware{};
    if (!rastQueryHardware(&hardware) || hardware.num_boards < 1) {
        device_shutdown();
        return 0;
    }
    const RastBoard& board = hardware.boards[0];
    if (!set_texture_unit_count(board_texture_units(board))) {
        device_shutdown();
        return 0;
    }
    if (board.type == 1) device_info.color_buffers = 2;
    if (!create_texture_caches()) {
        device_shutdown();
        return 0;
    }
    rastSelectBoard(0);
    return 1;
}
