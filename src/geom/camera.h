// The viewer, the lighting spins and the per-frame transform from surface
// coordinates to the screen.
#pragma once

#include <cstdint>

#include "geom/matrix.h"
#include "geom/vector.h"
#include "settings/view_settings.h"

// Vertical field of view, radians (60 degrees).
constexpr float FIELD_OF_VIEW = 1.0471979f;
// Screen depths of the near and far planes.
constexpr float DEPTH_MIN = 1.0f;
constexpr float DEPTH_MAX = 65535.0f;
// Degrees to radians: pi / 180 to six digits, slightly above it.
constexpr float DEGREES_TO_RADIANS = 0.0174533f;

// The eye in world units and its unit axes (w = 0, never read). The camera
// looks along -back. Set at start-up; turned and moved by the frame loop.
struct Camera {
    Vector right;     // toward the right edge of the screen
    Vector up;        // toward the top edge of the screen
    Vector back;      // from the screen toward the viewer
    Vector position;  // eye position, world units
};

// The eye as the program starts: at (0, 0, 10) looking along +y, z up.
constexpr Camera START_CAMERA = {
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, -1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 10.0f, 0.0f},
};
// World direction toward the light as the program starts.
constexpr Vector START_LIGHT_VECTOR = {1.0f, 1.0f, 1.0f, 0.0f};

// Spin modes: which rates apply each frame. Every other value, negative ones
// included, leaves the rotation alone.
enum : int32_t {
    SPIN_XY = 0,  // about x, then about y (1 does the same)
    SPIN_Z = 2,   // about z
    SPIN_NONE = 3,
};

struct Spin {
    Vector rates;     // degrees per frame about x, y, z; w = 1, not read
    Matrix rotation;  // accumulated so far, never re-orthonormalised
    int32_t mode;
};

// Process-wide, for the whole run. The shell sets camera and light_vector at
// start-up and moves the camera each frame; the input handler sets the spin
// rates and mode; the frame loop copies camera.back into view_direction.
// frame_transform is rebuilt by build_frame_transform only.
extern Camera camera;
extern Spin object_spin;       // driven by mouse drags; turns light and view for shading
extern Spin light_spin;        // turns light_vector; at rest
extern Vector light_vector;    // world direction toward the light before light_spin
extern Vector view_direction;  // camera.back of this frame, for shading
extern Matrix frame_transform; // surface coordinates to homogeneous screen coordinates

// Rows right, up, back times a translation by -position: world to eye.
void camera_view_matrix(Matrix& out, const Camera& camera);

void spin_reset(Spin* spin);
// Applies one frame's turn after the accumulated one, about the fixed axes.
void spin_advance(Spin* spin);

// Where a view starts: what the start-view key brings back.
struct StartView {
    Camera camera;
    Vector light_vector;
    float near_plane;
    float far_plane;
    WorldScale world_scale;
};
constexpr StartView SHIPPED_START_VIEW = {START_CAMERA, START_LIGHT_VECTOR, START_NEAR_PLANE,
                                          START_FAR_PLANE, START_WORLD_SCALE};

// Radius in world units that a framed model is scaled to, so fog (which
// starts about a thousand units out), depth and the near plane treat every
// model alike, whatever units its file uses.
constexpr float FRAMED_RADIUS = 20.0f;
// Share of the screen's height and width that a framed model's box may
// span, measured from the centre.
constexpr float FRAMED_SPAN = 0.8f;
// How far above the horizontal a framed model is seen from (radians, 20
// degrees): from the front, but flat models and open tops still show.
constexpr float FRAMED_ELEVATION = 0.34906585f;

// A view of the box low..high (surface coordinates) from the front: looking
// along +y as the shipped view does but from FRAMED_ELEVATION above, z up,
// aimed at the box's centre from just far enough for every corner of the
// box to lie within FRAMED_SPAN of a screen of the given aspect (width /
// height); the world scale a multiple of the start one (so the model's
// proportions stay) giving the box a radius of FRAMED_RADIUS; near and far
// planes around it; the light from behind the viewer's right shoulder so
// what faces the camera is lit. A box with no extent or non-finite corners
// gets the start scale and still a finite view.
void frame_box(StartView* out, const Vector& low, const Vector& high, float aspect);

// Puts the view in place: camera, light, planes and world scale, both spins
// at rest and the view direction along the camera's. The screen size is
// left as it is.
void apply_start_view(const StartView& view);

// The view as the program starts, for start-up and for the tests and
// benchmarks that begin there: apply_start_view(SHIPPED_START_VIEW).
void set_start_view();

// Once per frame, after the camera has moved and view_direction is set:
// advances the spins, sets the shading vectors and the viewport, and builds
// frame_transform = viewport x projection x view x world scale.
void build_frame_transform();
