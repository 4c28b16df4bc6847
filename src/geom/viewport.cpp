/*
 * Stores the screen and depth bounds, and precomputes the halved bit-pattern keys that
 * compute_outcode compares against.
 */
#include "geom/viewport.h"

Viewport viewport;

void set_viewport(float near, float x_min, float x_max, float y_min, float y_max, float z_min,
                  float z_max) {
    viewport.x_min = x_min;
    viewport.x_max = x_max;
    viewport.y_min = y_min;
    viewport.y_max = y_max;
    viewport.z_min = z_min;
    viewport.z_max = z_max;
    viewport.inverse_near = 1.0f / near;
    const float bounds[6] = {x_min, x_max, y_min, y_max, z_min, z_max};
    // The keys keep the order x_min to z_max, which matches key[0] to key[5] in compute_outcode.
    for (int i = 0; i < 6; ++i)
        viewport.outcode_keys[i] = std::bit_cast<int32_t>(bounds[i]) >> 1;
}
