/*
 * Runs one frame. The keys move and the mouse turns the camera, the transform is built, the
 * surfaces are drawn, and a capture may be taken. Then the text is drawn over the frame, the
 * buffers are swapped and the frame's time is added to the rate measurement. The camera's right,
 * up and back vectors are shared state: the mouse turn rotates them, and the key moves and the
 * transform read them.
 */
#include "app/frame_loop.h"

#include <cmath>

#include "app/control_point_drag.h"
#include "app/draw_surfaces.h"
#include "app/frame_capture.h"
#include "app/frame_text.h"
#include "app/input_state.h"
#include "geom/camera.h"
#include "geom/vector.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"

FrameStats frame_stats;

// Mouse look: 0.1 degree per pixel.
constexpr float MOUSE_DEGREES_PER_PIXEL = 0.1f;

// Steps P along the horizontal part of axis, s units; sign +1 or -1.
static void move_horizontally(Vector& position, const Vector& axis, float s, float sign) {
    // Only x and y of the axis count, so looking up or down does not slow horizontal moves. An
    // axis with no horizontal part gives k 0 and no step, rather than a division by zero.
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    const float k = length == 0.0f ? 0.0f : 1.0f / length;
    position.x += sign * (k * axis.x * s);
    position.y += sign * (k * axis.y * s);
}

void move_camera_by_keys() {
    const uint8_t keys = input_state.key_flags;
    const float s = view_settings.move_speed;
    Vector& p = camera.position;
    if (keys & KEY_LEFT) move_horizontally(p, camera.right, s, -1.0f);
    if (keys & KEY_RIGHT) move_horizontally(p, camera.right, s, 1.0f);
    if (keys & KEY_DOWN) {
        // With Shift held, down and up move straight along world z instead of along the view.
        if (keys & KEY_SHIFT) p.z -= s;
        else move_horizontally(p, camera.back, s, 1.0f);
    }
    if (keys & KEY_UP) {
        if (keys & KEY_SHIFT) p.z += s;
        else move_horizontally(p, camera.back, s, -1.0f);
    }
}

void turn_camera_by_mouse() {
    // A held control point follows the cursor instead: no turn, no recentring.
    if (control_point_drag.active) {
        input_state.previous_cursor = input_state.cursor;
        return;
    }
    // The cursor is put back at the centre each frame, so the old cursor's offset from the centre
    // is this frame's turn. With width 800, centre_x is 400; a cursor at 410 gives dx -10, a yaw
    // of -1 degree.
    input_state.previous_cursor = input_state.cursor;
    const int32_t centre_x = (int32_t)(view_settings.screen_width * 0.5f);
    const int32_t centre_y = (int32_t)(view_settings.screen_height * 0.5f);
    input_state.cursor = {centre_x, centre_y};
    os_set_cursor_pos(centre_x, centre_y);

    const Vector world_z = {0.0f, 0.0f, 1.0f, 0.0f};
    const float dx = (float)(centre_x - input_state.previous_cursor.x);
    const float yaw = dx * MOUSE_DEGREES_PER_PIXEL * DEGREES_TO_RADIANS;
    vector_rotate_about_axis(camera.right, camera.right, yaw, world_z);
    vector_rotate_about_axis(camera.up, camera.up, yaw, world_z);
    vector_rotate_about_axis(camera.back, camera.back, yaw, world_z);

    const float dy = (float)(centre_y - input_state.previous_cursor.y);
    const float pitch = dy * MOUSE_DEGREES_PER_PIXEL * DEGREES_TO_RADIANS;
    // Pitch turns up and back about the right axis, which was already yawed; right itself is left
    // as it is.
    vector_rotate_about_axis(camera.up, camera.up, pitch, camera.right);
    vector_rotate_about_axis(camera.back, camera.back, pitch, camera.right);
}

void update_frame_stats(uint32_t frame_start_ms) {
    // Unsigned difference: the clock wraps.
    frame_stats.elapsed_ms += (int32_t)(os_time_ms() - frame_start_ms);
    frame_stats.frame_count += 1;
    // Example: 62 frames over 1003 ms give fps 62 * 1000 / 1003, about 61.8, and both counters
    // start again.
    if (frame_stats.elapsed_ms >= FPS_MEASURE_MS) {
        frame_stats.fps = (float)((double)frame_stats.frame_count * 1000.0 /
                                  (double)frame_stats.elapsed_ms);
        frame_stats.frame_count = 0;
        frame_stats.elapsed_ms = 0;
    }
}

void draw_frame() {
    const uint32_t frame_start = os_time_ms();
    rastBufferClear(0, 0, 0xffff);  // black, farthest depth
    move_camera_by_keys();
    turn_camera_by_mouse();
    view_direction.x = camera.back.x;
    view_direction.y = camera.back.y;
    view_direction.z = camera.back.z;
    // Built after both camera steps, so the transform holds this frame's position and turn.
    build_frame_transform();
    const int32_t triangles = draw_surfaces();
    // Captured before any text is drawn, so the files hold the surfaces alone.
    const int32_t captured = capture_frame();
    draw_frame_text(triangles, captured);
    rastBufferSwap(view_settings.vsync);
    update_frame_stats(frame_start);
}
