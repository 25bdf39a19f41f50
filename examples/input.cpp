// Input: the pad and the eleven buttons as the program sees them, through KeyState (scan codes named in
// input/key_names.h) and through the joystick commands. Each lit box is a control held now. The pointer, where
// there is one, is a cross while its first button is held. Return (bit 8) ends the program after the frame
// that shows it held.
#include <korvane/korvane.h>

namespace {

struct Control {
    const char* label;
    int32_t scan_code;
    int32_t x, y;
};

const Control kControls[] = {
    {"up", kKeyUp, 60, 40},          {"down", kKeyDown, 60, 100},       {"left", kKeyLeft, 20, 70},
    {"right", kKeyRight, 100, 70},   {"Z", kKeyZ, 180, 40},             {"X", kKeyX, 230, 40},
    {"ctrl", kKeyLeftControl, 180, 70}, {"caps", kKeyCapsLock, 230, 70}, {"space", kKeySpace, 180, 100},
    {"ret", kKeyReturn, 230, 100},   {"tab", kKeyTab, 280, 100},        {"lsh", kKeyLeftShift, 180, 130},
    {"rsh", kKeyRightShift, 230, 130}, {"pgup", kKeyPageUp, 180, 160},  {"pgdn", kKeyPageDown, 230, 160},
};

}  // namespace

void ApplicationMain() {
    SetWindowCaption("Input");
    for (;;) {
        PrintText("Input: hold buttons, return ends", 8, 8);
        for (const Control& control : kControls) {
            const bool held = KeyState(control.scan_code) != 0;
            FillRectangle(control.x, control.y, 40, 20, held ? Rgb(255, 220, 0) : Rgb(50, 50, 60));
            PrintText(control.label, static_cast<float>(control.x + 2), static_cast<float>(control.y + 7));
        }
        // The same pad through the joystick commands: the axes are -1, 0 or 1 scaled by 1/32767.
        const int32_t dx = JoystickAxisX(0) > 0 ? 1 : JoystickAxisX(0) < 0 ? -1 : 0;
        const int32_t dy = JoystickAxisY(0) > 0 ? 1 : JoystickAxisY(0) < 0 ? -1 : 0;
        FillRectangle(60 + dx * 10, 200 + dy * 10, 8, 8, Rgb(0, 200, 255));
        PrintText("joystick", 80, 202);

        int32_t px, py, button1, button2;
        PointerPosition(px, py, button1, button2);
        if (button1) {
            DrawLineSegment(px - 5, py, px + 5, py, Rgb(255, 255, 255));
            DrawLineSegment(px, py - 5, px, py + 5, Rgb(255, 255, 255));
        }
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();
    }
}
