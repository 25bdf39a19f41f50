// Names for the controls: the scan codes that KeyState answers, the joystick's button numbers, and the bits
// of the button word (what the GPIO device and its stand-in file hold).
//
// Scan codes are PC set-1 numbers, so that a program written for a keyboard runs unchanged on the handheld;
// each is named after its keyboard key. On a desktop the same key of the keyboard stand-in presses the same
// control, so the names hold there too (see docs/input.md).
#pragma once

#include <cstdint>

// Scan codes for KeyState. Every other code answers 0.
enum KeyCode : int32_t {
    kKeyEscape = 1,         // the buttons on bits 16 and 17 held together (page up + page down)
    kKeyTab = 15,           // bit 9
    kKeyW = 17,             // bit 15, as caps lock
    kKeyReturn = 28,        // bit 8
    kKeyLeftControl = 29,   // bit 14
    kKeyA = 30,             // bit 12, as Z
    kKeyS = 31,             // bit 14, as left control
    kKeyD = 32,             // bit 13, as X
    kKeyLeftShift = 42,     // bit 10
    kKeyZ = 44,             // bit 12
    kKeyX = 45,             // bit 13
    kKeyRightShift = 54,    // bit 11
    kKeySpace = 57,         // bit 18
    kKeyCapsLock = 58,      // bit 15
    kKeyUp = 200,           // the pad pointing up (up, up-left or up-right)
    kKeyPageUp = 201,       // bit 16
    kKeyLeft = 203,         // the pad pointing left
    kKeyRight = 205,        // the pad pointing right
    kKeyDown = 208,         // the pad pointing down
    kKeyPageDown = 209,     // bit 17
};

// Button numbers for JoystickButton, with the scan code that answers the same control.
enum JoystickButtonNumber : int32_t {
    kJoystickButtonZ = 0,           // bit 12
    kJoystickButtonX = 1,           // bit 13
    kJoystickButtonLeftControl = 2, // bit 14
    kJoystickButtonCapsLock = 3,    // bit 15
    kJoystickButtonSpace = 4,       // bit 18
    kJoystickButtonReturn = 5,      // bit 8
    kJoystickButtonTab = 6,         // bit 9
    kJoystickButtonPageDown = 7,    // bit 17
    kJoystickButtonPageUp = 8,      // bit 16
    kJoystickButtonLeftShift = 9,   // bit 10
    kJoystickButtonRightShift = 10, // bit 11
};

// Bit numbers of the button word: the eight pad directions, then the eleven buttons, named after the key of
// the keyboard stand-in that presses them.
enum ButtonBit : int32_t {
    kBitPadUp = 0,
    kBitPadUpLeft = 1,
    kBitPadLeft = 2,
    kBitPadDownLeft = 3,
    kBitPadDown = 4,
    kBitPadDownRight = 5,
    kBitPadRight = 6,
    kBitPadUpRight = 7,
    kBitReturn = 8,
    kBitTab = 9,
    kBitLeftShift = 10,
    kBitRightShift = 11,
    kBitZ = 12,
    kBitX = 13,
    kBitLeftControl = 14,
    kBitCapsLock = 15,
    kBitPageUp = 16,
    kBitPageDown = 17,
    kBitSpace = 18,
};

// The button word with only this bit set, e.g. for writing a stand-in file.
constexpr uint32_t ButtonMask(ButtonBit bit) { return uint32_t{1} << bit; }
