#include "geom/camera.h"

#include <algorithm>

#include "geom/shading.h"
#include "geom/viewport.h"
#include "settings/view_settings.h"

Camera camera = START_CAMERA;
// What spin_reset makes of a spin.
static constexpr Spin SPIN_AT_REST = {{0.0f, 0.0f, 0.0f, 1.0f},
                                      {{1.0f, 0.0f, 0.0f, 0.0f,
                                        0.0f, 1.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, 1.0f, 0.0f,
                                        0.0f, 0.0f, 0.0f, 1.0f}},
                                      SPIN_NONE};

Spin object_spin = SPIN_AT_REST;
Spin light_spin = SPIN_AT_REST;
Vector light_vector = START_LIGHT_VECTOR;
Vector view_direction = START_CAMERA.back;
Matrix frame_transform;

void camera_view_matrix(Matrix& out, const Camera& cam) {
    Matrix axes = {{cam.right.x, cam.right.y, cam.right.z, 0.0f,
                    cam.up.x, cam.up.y, cam.up.z, 0.0f,
                    cam.back.x, cam.back.y, cam.back.z, 0.0f,
                    0.0f, 0.0f, 0.0f, 1.0f}};
    Matrix to_eye;
    matrix_translation(to_eye, -cam.position.x, -cam.position.y, -cam.position.z);
    matrix_multiply_affine(out, axes, to_eye);
}

void spin_reset(Spin* spin) {
    *spin = SPIN_AT_REST;
}

void spin_advance(Spin* spin) {
    if (spin->mode < 0)
        return;
    Matrix turn;
    if (spin->mode == 0 || spin->mode == 1) {
        matrix_rotation_x(turn, spin->rates.x * DEGREES_TO_RADIANS);
        matrix_multiply_affine(spin->rotation, turn, spin->rotation);
        matrix_rotation_y(turn, spin->rates.y * DEGREES_TO_RADIANS);
        matrix_multiply_affine(spin->rotation, turn, spin->rotation);
    } else if (spin->mode == SPIN_Z) {
        matrix_rotation_z(turn, spin->rates.z * DEGREES_TO_RADIANS);
        matrix_multiply_affine(spin->rotation, turn, spin->rotation);
    }
}

void set_start_view() {
    ViewSettings& vs = view_settings;
    vs.near_plane = START_NEAR_PLANE;
    vs.far_plane = START_FAR_PLANE;
    vs.world_scale = START_WORLD_SCALE;
    camera = START_CAMERA;
    light_vector = START_LIGHT_VECTOR;
    spin_reset(&object_spin);
    spin_reset(&light_spin);
    view_direction = camera.back;
}

void build_frame_transform() {
    const ViewSettings& vs = view_settings;

    spin_advance(&object_spin);
    spin_advance(&light_spin);

    Vector light;
    matrix_transform_point(light, light_spin.rotation, light_vector);
    set_shading_frame(object_spin.rotation, light, view_direction);

    Matrix view;
    camera_view_matrix(view, camera);
    Matrix to_screen;
    matrix_viewport(to_screen, 0.0f, vs.screen_width, 0.0f, vs.screen_height, DEPTH_MIN,
                    DEPTH_MAX);
    set_viewport(vs.near_plane, 0.0f, vs.screen_width, 0.0f, vs.screen_height, DEPTH_MIN,
                 DEPTH_MAX);

    // The keys can bring the far plane onto (or before) the near one, where
    // the frustum would divide by zero or turn the depth range around. Keep
    // it at least 1/64 of the near distance beyond: the projection stays
    // finite and well-conditioned (depth still resolved to about one unit)
    // for every near plane the settings allow, 1..65535, and the view shows
    // only that thin slice. Ordinary settings are not touched.
    float near_plane = vs.near_plane;
    float far_plane = std::max(vs.far_plane, near_plane + near_plane * (1.0f / 64.0f));

    Matrix projection;
    matrix_perspective(projection, FIELD_OF_VIEW, vs.screen_width / vs.screen_height, near_plane,
                       far_plane);
    Matrix scale;
    matrix_scale(scale, vs.world_scale.x, vs.world_scale.y, vs.world_scale.z);

    matrix_multiply(frame_transform, to_screen, projection);
    matrix_multiply(frame_transform, frame_transform, view);
    matrix_multiply(frame_transform, frame_transform, scale);
}
