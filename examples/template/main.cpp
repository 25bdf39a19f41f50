// My game: the runtime provides main, starts everything and then runs ApplicationMain. Move the square with
// the pad; return ends the game (on a desktop: the arrow keys and the return key).
#include <korvane/korvane.h>

void ApplicationMain() {
    SetWindowCaption("My game");
    int32_t x = 150, y = 110;
    for (;;) {
        if (KeyState(kKeyLeft)) x -= 2;
        if (KeyState(kKeyRight)) x += 2;
        if (KeyState(kKeyUp)) y -= 2;
        if (KeyState(kKeyDown)) y += 2;
        FillRectangle(x, y, 20, 20, Rgb(0, 200, 255));
        PrintText("My game", 8, 8);
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();
    }
}
