// A first Korvane program: a square moves with the pad and turns red while Z (the button on bit 12) is held;
// return (bit 8) ends the program.
#include <korvane/korvane.h>

void ApplicationMain() {
    SetWindowCaption("Moving square");
    int32_t x = 150, y = 110;
    for (;;) {
        if (KeyState(kKeyLeft)) x -= 2;
        if (KeyState(kKeyRight)) x += 2;
        if (KeyState(kKeyUp)) y -= 2;
        if (KeyState(kKeyDown)) y += 2;
        FillRectangle(x, y, 20, 20, KeyState(kKeyZ) ? Rgb(255, 0, 0) : Rgb(255, 255, 0));
        PresentFrame();  // shows the frame; the next one starts black
        if (KeyState(kKeyReturn)) EndProgram();
    }
}
