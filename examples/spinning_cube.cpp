// A spinning cube through the 3D pipeline: a picture made in the picture store (number 1) is bound as the
// texture, each face is a fan of four vertices with its own shade, the depth test sorts the faces and
// back faces are culled. The return button (bit 8) ends the program after the frame on screen.
//
// PresentFrame resets the pipeline for flat 2D drawing every frame (identity, orthographic projection, no
// depth test), so the camera and the projection are set again before each frame's 3D drawing; marking the
// depth buffer dirty has the next frame start with fresh depth values.
#include <cmath>

#include <korvane/korvane.h>

namespace {

constexpr int32_t kCubePicture = 1;

// A 64 x 64 picture: a light frame around a checkerboard of orange and blue, with a transparent hole in
// the middle (the colour key shows the faces behind through it).
void MakeCubePicture() {
    DecodedImage image;
    if (!SizeDecodedImage(image, 64, 64)) return;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = image.rgba + (y * 64 + x) * 4;
            const bool frame = x < 4 || y < 4 || x >= 60 || y >= 60;
            const bool hole = x >= 26 && x < 38 && y >= 26 && y < 38;
            const bool orange = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = frame ? 250 : orange ? 240 : 40;
            p[1] = frame ? 240 : orange ? 140 : 90;
            p[2] = frame ? 210 : orange ? 30 : 200;
            p[3] = hole ? 0 : 255;
        }
    ConvertToSprite(*NumberedSlot(kCubePicture), image, 0x8000FF);
}

// Column-major rotation about an axis through the origin (x = 0, y = 1).
void Rotate(int axis, float degrees) {
    const float radians = degrees * 3.14159265f / 180, c = std::cos(radians), s = std::sin(radians);
    const float about_x[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    const float about_y[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    MultiplyMatrix(axis == 0 ? about_x : about_y);
}

void DrawCube(float angle) {
    static const float kFaces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const float kShade[6] = {1.0f, 0.55f, 0.85f, 0.7f, 0.95f, 0.6f};

    LoadIdentity();
    SetPipelineViewport(0, 0, 320, 240);
    SetPerspective(55, 320.0f / 240, 0.5f, 20);
    LookAt(0, 1.2f, 4.5f, 0, 0, 0, 0, 1, 0);
    Rotate(1, angle);
    Rotate(0, angle * 0.6f);
    EnableDepthTest(true);
    SetCullFace(1028);  // faces turned away (running clockwise on the screen) are not drawn
    const SpriteSlot* picture = NumberedSlot(kCubePicture);
    BindTexture(picture->pixels, picture->width, picture->height);
    SetColorKey(picture->key565, picture->has_key_pixels != 0);
    for (int f = 0; f < 6; ++f) {
        float vertices[4 * 9];  // x, y, z, u, v, r, g, b, unused
        for (int v = 0; v < 4; ++v) {
            float* out = vertices + v * 9;
            out[0] = kFaces[f][v][0];
            out[1] = kFaces[f][v][1];
            out[2] = kFaces[f][v][2];
            out[3] = kCorners[v][0];
            out[4] = kCorners[v][1];
            out[5] = out[6] = out[7] = kShade[f];
            out[8] = 0;
        }
        DrawArrays(6, 4, vertices, true, false, true, true, true);
    }
    g_back_buffer.depth_dirty = 1;
}

}  // namespace

void ApplicationMain() {
    SetWindowCaption("Spinning cube");
    MakeCubePicture();
    float angle = 20;
    for (;;) {
        DrawCube(angle);
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();
        angle += 1.5f;
    }
}
