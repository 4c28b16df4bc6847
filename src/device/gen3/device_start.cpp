/*
 * Starts the library and records the device facts for RIPLA_GEN 3: the texture units, the colour
 * buffers chosen by board name, and a buffer sized for one saved library state. Each failed step
 * calls device_shutdown, which frees whatever was made and ends the library.
 */
#include <cstring>
#include <new>

#include "device/device_info.h"
#include "platform/rast/rast.h"

// The board that cannot triple-buffer, matched exactly.
static const char COMBO_BOARD_NAME[] = "Combo Board";

int device_start() {
    rastInit();
    device_info.color_buffers = 3;
    int32_t units = 0;
    // The query must fill exactly 4 bytes and report at least one unit.
    if (rastGet(RAST_QUERY_TEXTURE_UNITS, 4, &units) != 4 || !set_texture_unit_count(units)) {
        device_shutdown();
        return 0;
    }
    const char* name = rastGetString(RAST_STRING_HARDWARE);
    if (name && std::strcmp(name, COMBO_BOARD_NAME) == 0) device_info.color_buffers = 2;
    int32_t state_size = 0;
    if (rastGet(RAST_QUERY_STATE_SIZE, 4, &state_size) == 0 || state_size <= 0) {
        device_shutdown();
        return 0;
    }
    ::operator delete(device_info.state_buffer);
    device_info.state_buffer = ::operator new((size_t)state_size, std::nothrow);
    if (!device_info.state_buffer || !create_texture_caches()) {
        device_shutdown();
        return 0;
    }
    rastSelectBoard(0);
    return 1;
}
