// A ship in the middle of the screen turns with left and right and zooms with up and down; asteroids drift
// and spin around it. An asteroid that touches the ship (pixel-exact, SpritesCollide) bounces off and raises
// the ship's shield, a polygon fan drawn under the ship for a second. The return button (bit 8) ends the
// program.
//
// The pictures are drawn in code into the picture store, with transparent pixels around their shapes.
// Collisions test the pictures as they are stored: a turned picture keeps its centre, so the unturned
// picture at the same position is a close stand-in for the round asteroids and the small ship.
#include <cmath>
#include <cstdint>

#include "frame/program.h"
#include "input/input_device.h"
#include "video/collision.h"
#include "video/decoded_image.h"
#include "video/polygons.h"
#include "video/screen.h"
#include "video/sprite.h"
#include "video/transformed_blits.h"
#include "video/video_context.h"

namespace {

constexpr int32_t kShipPicture = 1;
constexpr int32_t kRockPicture = 2;
constexpr int32_t kShipSize = 24;
constexpr int32_t kRockSize = 28;
constexpr int kRockCount = 4;

struct Rock {
    float x, y, dx, dy, angle, spin;
};

// Picture `number` of size x size: inside(x, y) pixels in colour(x, y) (red, green, blue), the rest
// transparent.
template <typename Inside, typename Colour>
void MakePicture(int32_t number, int32_t size, Inside inside, Colour colour) {
    DecodedImage image;
    if (!SizeDecodedImage(image, size, size)) return;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            uint8_t* p = image.rgba + (y * size + x) * 4;
            if (!inside(x, y)) continue;
            colour(x, y, p);
            p[3] = 255;
        }
    ConvertToSprite(*NumberedSlot(number), image, g_video_context->transparent_colour);
    SpriteInfo& info = *NumberedInfo(number);
    info.alloc_width = info.logical_width = static_cast<int16_t>(size);
    info.alloc_height = info.logical_height = static_cast<int16_t>(size);
}

void MakePictures() {
    // The ship: an arrow pointing up, white with a red tail.
    MakePicture(
        kShipPicture, kShipSize,
        [](int32_t x, int32_t y) { return y >= 2 && y < 22 && std::abs(2 * x - 23) <= y; },
        [](int32_t, int32_t y, uint8_t* p) {
            p[0] = 255;
            p[1] = p[2] = y >= 18 ? 60 : 255;
        });
    // The asteroid: a lumpy grey disc with darker craters.
    MakePicture(
        kRockPicture, kRockSize,
        [](int32_t x, int32_t y) {
            const float dx = x - 13.5f, dy = y - 13.5f;
            const float lump = 11.0f + 2.5f * std::sin(std::atan2(dy, dx) * 5.0f);
            return dx * dx + dy * dy <= lump * lump;
        },
        [](int32_t x, int32_t y, uint8_t* p) {
            const bool crater = ((x - 9) * (x - 9) + (y - 10) * (y - 10) < 10) || ((x - 17) * (x - 17) + (y - 17) * (y - 17) < 6);
            p[0] = p[1] = p[2] = crater ? 90 : 150;
        });
}

// A disc of `corners` corners around (cx, cy), counter-clockwise on the screen so the pipeline keeps it.
void DrawShield(float cx, float cy, float radius, int32_t colour) {
    BeginPolygon(-1);
    AddPolygonVertex(static_cast<int32_t>(cx), static_cast<int32_t>(cy), 0, 0, colour);
    constexpr int corners = 16;
    for (int i = 0; i <= corners; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / corners;
        AddPolygonVertex(static_cast<int32_t>(cx + radius * std::cos(t)), static_cast<int32_t>(cy - radius * std::sin(t)),
                         0, 0, colour);
    }
    EndPolygon();
}

}  // namespace

void ApplicationMain() {
    MakePictures();
    Rock rocks[kRockCount] = {
        {20, 20, 0.9f, 0.6f, 0, 2.0f},
        {260, 30, -0.7f, 0.8f, 90, -3.0f},
        {30, 190, 1.1f, -0.5f, 45, 1.5f},
        {270, 180, -0.8f, -0.9f, 10, -2.5f},
    };
    const int32_t ship_x = 160 - kShipSize / 2, ship_y = 120 - kShipSize / 2;
    float heading = 0.0f, zoom = 1.0f;
    int shield_frames = 0;
    for (;;) {
        if (KeyState(203)) heading += 4.0f;
        if (KeyState(205)) heading -= 4.0f;
        if (KeyState(200)) zoom = std::fmin(zoom + 0.02f, 2.5f);
        if (KeyState(208)) zoom = std::fmax(zoom - 0.02f, 0.5f);

        for (Rock& rock : rocks) {
            rock.x += rock.dx;
            rock.y += rock.dy;
            rock.angle += rock.spin;
            if (rock.x < -kRockSize || rock.x > 320) rock.dx = -rock.dx;
            if (rock.y < -kRockSize || rock.y > 240) rock.dy = -rock.dy;
            const int32_t rx = static_cast<int32_t>(rock.x), ry = static_cast<int32_t>(rock.y);
            if (SpritesCollide(kShipPicture, ship_x, ship_y, kRockPicture, rx, ry)) {
                rock.dx = -rock.dx;
                rock.dy = -rock.dy;
                rock.x += 3 * rock.dx;
                rock.y += 3 * rock.dy;
                shield_frames = 60;
            }
        }

        if (shield_frames > 0) {
            --shield_frames;
            DrawShield(160, 120, 20.0f * zoom, 0xC08040);  // 0x00BBGGRR: a light blue
        }
        BlitSpriteRotatedScaled(kShipPicture, ship_x, ship_y, heading, zoom);
        for (const Rock& rock : rocks)
            BlitSpriteRotated(kRockPicture, static_cast<int32_t>(rock.x), static_cast<int32_t>(rock.y), rock.angle);
        PresentFrame();
        if (KeyState(28)) EndProgram();  // after the frame, so that the last frame shown is a whole one
    }
}
