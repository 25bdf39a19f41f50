// A spinning, textured ball loaded from a scene file, and a cursor moved with the pad: a ray from the camera
// through the cursor is tested against the ball every frame, and the ball shows its highlighted picture (and
// the cursor turns green) while the ray hits it. The return button (bit 8) ends the program.
//
// The build writes the ball as an OBJ file beside the program and converts it with korvane-obj2qxm into
// "spinning_mesh/ball.qxm", which "spinning_mesh/scene.ini" names together with the two pictures.
#include <cmath>
#include <cstdio>

#include "frame/program.h"
#include "input/input_device.h"
#include "scene3d/collision.h"
#include "scene3d/scene.h"
#include "scene3d/scene_drawing.h"
#include "video/primitives.h"
#include "video/screen.h"

namespace {

constexpr float kFov = 60, kEye[3] = {0, 1.5f, 6};

// The direction from the eye through screen pixel (x, y), for the camera that looks at the origin.
void RayThroughPixel(int x, int y, float out[3]) {
    const float half_height = std::tan(kFov / 2 * 3.14159265f / 180), half_width = half_height * 320 / 240;
    const float along_x = (2 * (x + 0.5f) / 320 - 1) * half_width, along_y = (1 - 2 * (y + 0.5f) / 240) * half_height;
    // The camera's axes: forward f towards the origin, side s = f x up, up u = s x f.
    float f[3] = {-kEye[0], -kEye[1], -kEye[2]};
    const float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f) v /= length;
    float s[3] = {-f[2], 0, f[0]};  // f x (0, 1, 0)
    const float side = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    s[0] /= side;
    s[2] /= side;
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    for (int i = 0; i < 3; ++i) out[i] = f[i] + along_x * s[i] + along_y * u[i];
}

}  // namespace

void ApplicationMain() {
    if (!LoadScene("spinning_mesh/scene.ini")) {
        puts("spinning_mesh/scene.ini could not be loaded; build the example to write it");
        EndProgram();
    }
    int cursor_x = 160, cursor_y = 120;
    float angle = 0;
    for (;;) {
        if (KeyState(203)) cursor_x -= 2;  // the pad moves the cursor
        if (KeyState(205)) cursor_x += 2;
        if (KeyState(200)) cursor_y -= 2;
        if (KeyState(208)) cursor_y += 2;
        cursor_x = cursor_x < 0 ? 0 : cursor_x > 319 ? 319 : cursor_x;
        cursor_y = cursor_y < 0 ? 0 : cursor_y > 239 ? 239 : cursor_y;

        BeginScene(kFov, 0.5f, 50);
        PlaceCamera(kEye[0], kEye[1], kEye[2]);
        AimCamera(0, 0, 0);
        PushTransform();
        RotateTransform(angle, 0, 1, 0);
        RotateTransform(20, 0, 0, 1);
        float direction[3];
        RayThroughPixel(cursor_x, cursor_y, direction);
        // The ray test uses the same placement as the drawing below.
        const bool hit = RayHitsObject(0, 0, kEye[0], kEye[1], kEye[2], direction[0], direction[1], direction[2]) > 0;
        SetObjectTextures(0, hit ? 1 : 0, hit ? 0 : 1);
        DrawObject(0, 0);
        PopTransform();

        const int32_t cursor_colour = hit ? 0x00FF00 : 0xFFFFFF;
        FillRectangle(cursor_x - 6, cursor_y, 13, 1, cursor_colour);
        FillRectangle(cursor_x, cursor_y - 6, 1, 13, cursor_colour);
        PresentFrame();
        if (KeyState(28)) EndProgram();
        angle += 1.5f;
    }
}
