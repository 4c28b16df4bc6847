#include "geom/camera.h"

#include <algorithm>
#include <cmath>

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

void apply_start_view(const StartView& view) {
    ViewSettings& vs = view_settings;
    vs.near_plane = view.near_plane;
    vs.far_plane = view.far_plane;
    vs.world_scale = view.world_scale;
    camera = view.camera;
    light_vector = view.light_vector;
    spin_reset(&object_spin);
    spin_reset(&light_spin);
    view_direction = camera.back;
}

void set_start_view() { apply_start_view(SHIPPED_START_VIEW); }

void frame_box(StartView* out, const Vector& low, const Vector& high, float aspect) {
    const WorldScale start = START_WORLD_SCALE;
    const float sx = (high.x - low.x) * start.x;
    const float sy = (high.y - low.y) * start.y;
    const float sz = (high.z - low.z) * start.z;
    // hypot: the squares of a huge model's sides would overflow.
    const float diagonal = std::hypot(sx, sy, sz);
    // Uniform, so the proportions the start scale gives are kept.
    float k = FRAMED_RADIUS / (0.5f * diagonal);
    if (!std::isfinite(k) || !(k > 0.0f)) k = 1.0f;
    const WorldScale scale = {start.x * k, start.y * k, start.z * k};

    auto finite_or_zero = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const Vector centre = {finite_or_zero((low.x * 0.5f + high.x * 0.5f) * scale.x),
                           finite_or_zero((low.y * 0.5f + high.y * 0.5f) * scale.y),
                           finite_or_zero((low.z * 0.5f + high.z * 0.5f) * scale.z), 0.0f};
    auto half = [](float a, float b, float s) {
        const float h = (b - a) * 0.5f * s;
        return std::isfinite(h) && h > 0.0f ? h : 0.0f;
    };
    const float half_size[3] = {half(low.x, high.x, scale.x), half(low.y, high.y, scale.y),
                                half(low.z, high.z, scale.z)};

    // The shipped view's axes pitched down: a front view from a little above.
    const float c = std::cos(FRAMED_ELEVATION), s = std::sin(FRAMED_ELEVATION);
    Camera& cam = out->camera;
    cam = START_CAMERA;
    cam.up = {0.0f, s, c, 0.0f};
    cam.back = {0.0f, -c, s, 0.0f};

    // Back along the view until every corner of the box lies within the
    // screen share; the model lies inside its control points' box.
    const float tan_vertical = std::tan(FIELD_OF_VIEW * 0.5f) * FRAMED_SPAN;
    const float tan_horizontal = tan_vertical * (aspect > 0.0f ? aspect : 1.0f);
    float distance = 0.0f, nearest = -INFINITY, farthest = INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector d = {corner & 1 ? half_size[0] : -half_size[0],
                          corner & 2 ? half_size[1] : -half_size[1],
                          corner & 4 ? half_size[2] : -half_size[2], 0.0f};
        const float x = vector_dot(d, cam.right), y = vector_dot(d, cam.up);
        const float z = vector_dot(d, cam.back);
        distance = std::max({distance, z + std::fabs(x) / tan_horizontal,
                             z + std::fabs(y) / tan_vertical});
        nearest = std::max(nearest, z);
        farthest = std::min(farthest, z);
    }
    // A box with no extent across the view still gets some room.
    distance = std::max(distance, nearest + FRAMED_RADIUS * 0.25f);
    cam.position = {centre.x + cam.back.x * distance, centre.y + cam.back.y * distance,
                    centre.z + cam.back.z * distance, 0.0f};

    // From the viewer's side, a little above and to the right, so faces
    // turned toward the camera are lit and curvature still shows.
    out->light_vector = {cam.back.x + 0.5f * (cam.up.x + cam.right.x),
                         cam.back.y + 0.5f * (cam.up.y + cam.right.y),
                         cam.back.z + 0.5f * (cam.up.z + cam.right.z), 0.0f};
    out->near_plane = std::clamp((distance - nearest) * 0.5f, CLIP_DISTANCE_MIN, CLIP_DISTANCE_MAX);
    // Room to back away to twice the distance of the box's far side.
    out->far_plane = std::clamp((distance - farthest) * 2.0f, out->near_plane + CLIP_DISTANCE_STEP,
                                CLIP_DISTANCE_MAX);
    out->world_scale = scale;
}

void build_frame_transform() {
    const ViewSettings& vs = view_settings;

    spin_advance(&object_spin);
    spin_advance(&light_spin);

    Vector light;
    matrix_transform_point(light, light_spin.rotation, light_vector);
    set_shading_frame(object_spin.rotation, light, view_direction);
    shading_eye_side = {camera.back.x / vs.world_scale.x, camera.back.y / vs.world_scale.y,
                        camera.back.z / vs.world_scale.z, 0.0f};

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
