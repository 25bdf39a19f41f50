// 2D drawing: a picture drawn once and kept as sprite 1, then blitted with its colour key; lines, blended
// rectangles and text in the built-in font. The pad moves the row of balls; return (bit 8) ends the program.
//
// Pictures from files work the same way: LoadSpriteImage("ball.png", 1) puts a BMP or PNG file (found beside
// the executable, with any letter case, or in the executable's resource pack) into slot 1.
#include <korvane/korvane.h>

namespace {

// A ball of radius 7 on black, captured from the top-left corner of the screen as sprite `slot`.
void MakeBall(int32_t slot) {
    FillRectangle(0, 0, 16, 16, Rgb(0, 0, 0));
    for (int32_t y = -7; y <= 7; ++y)
        for (int32_t x = -7; x <= 7; ++x)
            if (x * x + y * y <= 49) PlotPixel(8 + x, 8 + y, Rgb(255, 200 - 12 * (x + y), 40));
    SetTransparentColour(Rgb(0, 0, 0));  // black in the captured picture is not drawn
    CaptureSprite(slot, 0, 0, 16, 16);
}

}  // namespace

void ApplicationMain() {
    SetWindowCaption("Sprites and fonts");
    const int32_t kBall = 1;
    MakeBall(kBall);
    int32_t x = 40;
    for (;;) {
        if (KeyState(kKeyLeft)) x -= 2;
        if (KeyState(kKeyRight)) x += 2;

        FillRectangle(0, 0, 320, 240, Rgb(20, 30, 70));
        for (int32_t i = 0; i < 8; ++i) DrawLineSegment(0, 200 + i * 5, 319, 170 + i * 9, Rgb(60, 60 + i * 20, 90));
        for (int32_t i = 0; i < 6; ++i) BlitSprite(kBall, x + i * 40, 96 + (i % 2) * 12);

        SetBlendAmount(0.5f);  // the next rectangles are mixed half and half with what is below
        FillRectangle(30, 60, 120, 80, Rgb(255, 255, 255));
        FillRectangle(170, 60, 120, 80, Rgb(0, 255, 0));
        SetBlendAmount(0);

        PrintText("Sprites and fonts", 8, 8);
        PrintText("pad: move   return: end", 8, 224);
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();
    }
}
