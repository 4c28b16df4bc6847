#include "console/saved_render_state.h"

#include "device/device_info.h"
#include "platform/rast/rast.h"

#if RIPLA_GEN == 2
// The library's state record is of fixed size; one saved copy is enough.
static RastState saved_state;

int save_render_state() {
    rastGetState(&saved_state);
    rastHints(RAST_HINT_STWHINT, 0);  // unit 1 samples at unit 0's coordinates again
    return 1;
}

void restore_render_state() { rastSetState(&saved_state); }
#else
// The block is sized by the library and allocated at device start-up.
int save_render_state() {
    if (!device_info.state_buffer) return 0;
    rastGetState(device_info.state_buffer);
    rastVertexLayout(RAST_PARAM_ST1, 0, 0);  // no unit 1 coordinates in the vertices
    return 1;
}

void restore_render_state() { rastSetState(device_info.state_buffer); }
#endif
