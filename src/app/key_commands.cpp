/*
 * Turns key presses and releases into setting changes and commands. A key with its own case acts
 * once per key-down message. Any other key sets its key_flags bit while held, and the release
 * clears it, so the frame loop can move the camera continuously. Steps are clamped to their
 * settings' ranges.
 */
#include "app/key_commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/control_point_drag.h"
#include "app/input_state.h"
#include "app/resolution_toggle.h"
#include "app/start_view.h"
#include "app/status_message.h"
#include "app/user_surface_file.h"
#include "app/surface_init.h"
#include "device/device_info.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"
#include "settings/view_settings.h"
#include "surface/surface.h"

// rastFogMode codes.
constexpr int32_t FOG_OFF = 0;
constexpr int32_t FOG_FROM_TABLE = 2;

// key_flags bit of a held-key virtual-key code; 0 for other keys.
static uint8_t held_key_bit(uintptr_t key) {
    switch (key) {
    case VK_SHIFT: return KEY_SHIFT;
    case VK_LEFT: return KEY_LEFT;
    case VK_UP: return KEY_UP;
    case VK_RIGHT: return KEY_RIGHT;
    case VK_DOWN: return KEY_DOWN;
    default: return 0;
    }
}

// Any nonzero value goes to 0 and 0 goes to 1.
static void toggle(int32_t* flag) { *flag = *flag == 0 ? 1 : 0; }

// B and F: Shift brings the plane nearer, otherwise it moves away.
static void step_clip_distance(float* distance, int shift_held) {
    // A step that would cross a limit stops at that limit, so repeated presses never leave the
    // range between MIN and MAX.
    if (shift_held) {
        const float d = *distance - CLIP_DISTANCE_STEP;
        *distance = d < CLIP_DISTANCE_MIN ? CLIP_DISTANCE_MIN : d;
    } else {
        const float d = *distance + CLIP_DISTANCE_STEP;
        *distance = d > CLIP_DISTANCE_MAX ? CLIP_DISTANCE_MAX : d;
    }
}

// All three axes get the same factor. 1.1 then 0.9 gives 0.99, so the two steps do not cancel
// exactly.
static void scale_world(float factor) {
    WorldScale& s = view_settings.world_scale;
    s.x *= factor;
    s.y *= factor;
    s.z *= factor;
}

// The console says for a few seconds where the set went, or why it did not.
static void save_surfaces() {
    int error = 0;
    // On success the message names the shown file, or SURFACE_FILE_PATH when no file is shown. On
    // failure the errno text is copied into a buffer of status size, cut to fit, and lowercased to
    // read as part of the sentence.
    if (save_shown_surface_file(&error)) {
        const char* path = shown_user_surface_file();
        show_status_message("saved to %s", path ? path : SURFACE_FILE_PATH);
        return;
    }
    char reason[STATUS_MESSAGE_SIZE];
    std::snprintf(reason, sizeof reason, "%s", std::strerror(error));
    for (char* c = reason; *c; ++c) *c = (char)std::tolower((unsigned char)*c);
    show_status_message("save failed: %s", reason);
}

void handle_key_down(OsWindow* window, uintptr_t key) {
    ViewSettings& vs = view_settings;
    // Read before the switch: Shift sets its bit in the default branch, so it must already be down
    // when the key it modifies is pressed.
    const int shift_held = (input_state.key_flags & KEY_SHIFT) != 0;
    switch (key) {
    case VK_ESCAPE: os_post_message(window, WM_CLOSE, 0, 0); break;
    case VK_END: {
        // Example: End at speed 1.0 gives 0.9, unless that is below the minimum.
        const float speed = vs.move_speed * 0.9f;
        vs.move_speed = speed < MOVE_SPEED_MIN ? MOVE_SPEED_MIN : speed;
        break;
    }
    case VK_HOME: {
        const float speed = vs.move_speed * 1.1f;
        vs.move_speed = speed > MOVE_SPEED_MAX ? MOVE_SPEED_MAX : speed;
        break;
    }
    case VK_B: step_clip_distance(&vs.far_plane, shift_held); break;
    case VK_C: toggle(&vs.use_control_normals); break;
    case VK_D: toggle(&vs.show_control_points); break;
    case VK_E:
        // Environment mapping only toggles with two or more texture units; otherwise the press
        // does nothing.
        if (texture_unit_count() >= 2) toggle(&vs.environment_map);
        break;
    case VK_F: step_clip_distance(&vs.near_plane, shift_held); break;
    case VK_G: vs.gap_fill_mode = (vs.gap_fill_mode + 1) % 3; break;
    case VK_H:
        toggle(&vs.fog);
        // The flag and the rasteriser's fog mode change together: table fog when on, off
        // otherwise.
        rastFogMode(vs.fog ? FOG_FROM_TABLE : FOG_OFF);
        break;
    case VK_I: toggle(&vs.forward_differencing); break;
    case VK_K:
        toggle(&vs.two_sided);
        // Only turning two-sided off sets culling here; while it is on, draw_surfaces turns
        // culling off before each surface.
        if (!vs.two_sided) rastCullMode(1);  // the surfaces' usual culling
        break;
    case VK_L: reload_surface_file(); break;
    case VK_M: toggle_resolution(); break;
    case VK_N: toggle(&vs.draw_normals); break;
    case VK_P: toggle(&vs.waves_paused); break;
    case VK_R: restore_start_view(); break;
    case VK_S: save_surfaces(); break;
    case VK_T: toggle(&vs.bspline); break;
    case VK_U: undo_control_point_move(); break;
    case VK_V: toggle(&vs.vsync); break;
    case VK_W: toggle(&vs.wireframe); break;
    case VK_X: toggle(&vs.dynamic_lod); break;
    case VK_Y: toggle(&vs.specular); break;
    case VK_Z: scale_world(shift_held ? 0.9f : 1.1f); break;
    case VK_F1: toggle(&vs.show_help); break;
    case VK_OEM_PLUS: {
        const int32_t level = vs.subdivision_level + 1;
        vs.subdivision_level = level > SUBDIVISION_LEVEL_MAX ? SUBDIVISION_LEVEL_MAX : level;
        break;
    }
    case VK_OEM_MINUS: {
        const int32_t level = vs.subdivision_level - 1;
        vs.subdivision_level = level < SUBDIVISION_LEVEL_MIN ? SUBDIVISION_LEVEL_MIN : level;
        break;
    }
    default: input_state.key_flags |= held_key_bit(key); break;
    }
}

void handle_key_up(uintptr_t key) {
    if (key == VK_RETURN) {
        // A release during a run starts it over; the file numbers go on.
        view_settings.capture_countdown = view_settings.capture_count;
        return;
    }
    // Keys without a bit clear nothing.
    input_state.key_flags &= (uint8_t)~held_key_bit(key);
}
