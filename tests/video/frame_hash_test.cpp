// Frames drawn by the 2D layer hash to fixed values, the same on the handheld's ARM build as on the desktop.
//
// Each scene draws through one family of commands (primitives, blends, keyed and blended blits, the built-in
// font) into a BackBuffer cleared to a known pattern, and its hash is checked in here. A difference between
// machines shows a drawing path that depends on the machine: a float rounding where integers belong, a
// shift of a negative value, the signedness of char, or a read of memory nobody wrote.
#include <cstdint>
#include <functional>
#include <string>

#include "text/basic_string.h"
#include "video/decoded_image.h"
#include "video/font.h"
#include "video/sprite.h"
#include "video_fixture.h"

namespace {

// FNV-1a over the pixels, low byte first, so that the value does not depend on the machine's byte order.
uint32_t HashPixels() {
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < g_back_buffer.pixel_count; ++i) {
        const uint16_t pixel = g_back_buffer.colour_buffer[i];
        hash = (hash ^ (pixel & 0xFF)) * 16777619u;
        hash = (hash ^ (pixel >> 8)) * 16777619u;
    }
    return hash;
}

// A background with every channel value present: red and green run across, blue down.
void PatternBackground() {
    for (int32_t y = 0; y < g_back_buffer.height; ++y)
        for (int32_t x = 0; x < g_back_buffer.width; ++x)
            g_back_buffer.colour_buffer[y * g_back_buffer.width + x] =
                static_cast<uint16_t>(((x & 31) << 11) | (((x + y) & 63) << 5) | ((y >> 3) & 31));
}

// A 40 x 30 picture: a colour ramp with a frame of the key colour (magenta) and key pixels on some rows.
void RampPicture(DecodedImage& picture) {
    ASSERT_TRUE(SizeDecodedImage(picture, 40, 30));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            uint8_t* p = picture.rgba + (y * 40 + x) * 4;
            const bool key = x == 0 || y == 0 || x == 39 || y == 29 || (y % 7 == 3 && x % 5 == 2);
            p[0] = key ? 255 : static_cast<uint8_t>(x * 6);
            p[1] = key ? 0 : static_cast<uint8_t>(y * 8);
            p[2] = key ? 255 : static_cast<uint8_t>(255 - x * 3 - y * 2);
            p[3] = 255;
        }
}

struct Scene {
    const char* name;
    std::function<void()> draw;
    uint32_t hash;
};

}  // namespace

using FrameHashes = VideoTest;

TEST_F(FrameHashes, EachDrawingFamilyGivesItsKnownFrame) {
    DecodedImage picture;
    RampPicture(picture);
    SpriteSlot ramp;
    ConvertToSprite(ramp, picture, 0xFF00FF);
    BuildDefaultFont(0);
    SetFont(0);

    const Scene scenes[] = {
        {"rectangles, pixels and lines",
         [] {
             FillRectangle(-10, -5, 60, 40, 0x3366CC);
             FillRectangle(300, 220, 50, 50, 0x00FF00);
             for (int32_t i = 0; i < 64; ++i) PlotPixel(i * 5, 100 + i % 9, i * 0x040302);
             DrawLineSegment(-20, 239, 340, 0, 0xFFFFFF);
             DrawLineSegment(160, 10, 163, 230, 0x0000FF);
             DrawLineSegment(5, 120, 315, 125, 0xFF0000);
         },
         0x1809e477u},
        {"additive and mixing blends",
         [] {
             const int32_t amounts[] = {255, 128, 1, -1, -128, -255, 300, -300};
             for (int32_t i = 0; i < 8; ++i) {
                 SetBlend(amounts[i]);
                 FillRectangle(i * 40, 20 + i * 5, 50, 180, 0x80C040 + i * 0x101010);
                 DrawLineSegment(i * 40, 0, i * 40 + 60, 239, 0xFFFFFF);
             }
             const float factors[] = {0.3f, -0.7f, 0.999f, -0.001f, 0.5f};
             for (int32_t i = 0; i < 5; ++i) {
                 SetBlendAmount(factors[i]);
                 FillRectangle(10 + i * 60, 150, 45, 60, 0x4080FF);
             }
             SetBlend(0);
         },
         0x1d1aec52u},
        {"keyed, clipped and blended blits",
         [&ramp] {
             BlitImage(ramp, 10, 10, 0, 0, 40, 30);
             BlitImage(ramp, -15, 200, 0, 0, 40, 30);
             BlitImage(ramp, 295, -12, 0, 0, 40, 30);
             BlitImage(ramp, 100, 100, 5, 4, 33, 27);
             SetBlend(160);
             BlitImage(ramp, 150, 60, 0, 0, 40, 30);
             SetBlend(-90);
             BlitImage(ramp, 170, 75, 0, 0, 40, 30);
             SetBlendAmount(0.25f);
             BlitImage(ramp, 200, 150, 0, 0, 40, 30);
             SetBlend(0);
         },
         0x470d8ae3u},
        {"the built-in font at whole and fractional positions",
         [] {
             PrintText(BasicString("Korvane 0123456789 !\"#$%&'()*+,-./"), 2.0f, 3.0f);
             PrintText(BasicString("abcdefghijklmnopqrstuvwxyz {|}~"), 10.75f, 40.5f);
             PrintText(BasicString("\x7f\x80\xff\x01 high and low codes"), -3.9f, 80.2f);
             PrintText(BasicString("off the right edge of the screen"), 250.0f, 230.0f);
             SetBlend(-128);
             PrintText(BasicString("BLENDED TEXT"), 40.0f, 120.0f);
             SetBlend(0);
         },
         0xd82ca125u},
    };
    for (const Scene& scene : scenes) {
        PatternBackground();
        scene.draw();
        EXPECT_EQ(HashPixels(), scene.hash) << scene.name << ": 0x" << std::hex << HashPixels();
    }
    EmptySlot(ramp);
}
