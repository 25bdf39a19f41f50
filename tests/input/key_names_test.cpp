// The named controls agree with what the runtime answers: each scan-code name with KeyState, each joystick
// button number with JoystickButton, and each button-word bit with the keyboard key it is named after.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "input/button_source.h"
#include "input/input_device.h"
#include "input/joystick.h"
#include "input/key_names.h"
#include "support/process_runner.h"

namespace {

// SetUp writes a zero word into a file in a temporary folder and sets KORVANE_GPIO to that file's
// path. Only after that does it create the input device and open the button device. TearDown
// releases the device and unsets the variable.
class NamedControls : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.File("gpio");
        // The file is created with a zero word before the button device is opened, so nothing
        // reads as pressed from the start.
        Hold(0);
        setenv("KORVANE_GPIO", path_.c_str(), 1);
        CreateInputDevice();
        // The output of OpenButtonDevice is captured and then thrown away, which keeps it out of
        // the test log.
        testing::internal::CaptureStdout();
        OpenButtonDevice();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        ReleaseInputDevice();
        unsetenv("KORVANE_GPIO");
    }
    // Writes the word as four bytes, least significant first, and replaces the whole file. For
    // example, 0x0004A0F1 is written as F1 A0 04 00.
    void Hold(uint32_t word) {
        const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
                               static_cast<char>(word >> 24)};
        WriteWholeFile(path_, std::string(bytes, 4));
    }

    TemporaryDirectory folder_;
    std::string path_;
};

// Several names share bits: "A" and "Z" are both pressed by the Z bit, and "escape" needs the page
// up and page down bits together.
struct NamedKey {
    const char* name;
    int32_t code;
    uint32_t word;  // a button word that presses it
};

// Holding one word presses every name whose whole word is part of it. Holding the Z bit therefore
// makes both "A" and "Z" answer 1. Holding page up alone leaves "escape" at 0, because escape also
// needs page down.
TEST_F(NamedControls, EveryScanCodeNameAnswersItsControlAndNothingElse) {
    const NamedKey keys[] = {
        {"escape", kKeyEscape, ButtonMask(kBitPageUp) | ButtonMask(kBitPageDown)},
        {"tab", kKeyTab, ButtonMask(kBitTab)},
        {"W", kKeyW, ButtonMask(kBitCapsLock)},
        {"return", kKeyReturn, ButtonMask(kBitReturn)},
        {"left control", kKeyLeftControl, ButtonMask(kBitLeftControl)},
        {"A", kKeyA, ButtonMask(kBitZ)},
        {"S", kKeyS, ButtonMask(kBitLeftControl)},
        {"D", kKeyD, ButtonMask(kBitX)},
        {"left shift", kKeyLeftShift, ButtonMask(kBitLeftShift)},
        {"Z", kKeyZ, ButtonMask(kBitZ)},
        {"X", kKeyX, ButtonMask(kBitX)},
        {"right shift", kKeyRightShift, ButtonMask(kBitRightShift)},
        {"space", kKeySpace, ButtonMask(kBitSpace)},
        {"caps lock", kKeyCapsLock, ButtonMask(kBitCapsLock)},
        {"up", kKeyUp, ButtonMask(kBitPadUp)},
        {"page up", kKeyPageUp, ButtonMask(kBitPageUp)},
        {"left", kKeyLeft, ButtonMask(kBitPadLeft)},
        {"right", kKeyRight, ButtonMask(kBitPadRight)},
        {"down", kKeyDown, ButtonMask(kBitPadDown)},
        {"page down", kKeyPageDown, ButtonMask(kBitPageDown)},
    };
    for (const NamedKey& key : keys) {
        SCOPED_TRACE(key.name);
        // Clearing the word first makes a name that answers 1 whatever is held fail at once.
        Hold(0);
        EXPECT_EQ(KeyState(key.code), 0);
        Hold(key.word);
        EXPECT_EQ(KeyState(key.code), 1);
        // Every other name answers exactly when its own control is part of what is held.
        for (const NamedKey& other : keys)
            EXPECT_EQ(KeyState(other.code), (other.word & key.word) == other.word ? 1 : 0) << other.name;
    }
    // The diagonals of the pad answer both of their directions.
    Hold(ButtonMask(kBitPadDownRight));
    // A sum of 2 means both down and right answer; a sum of 0 on the next line means neither up
    // nor left does.
    EXPECT_EQ(KeyState(kKeyDown) + KeyState(kKeyRight), 2);
    EXPECT_EQ(KeyState(kKeyUp) + KeyState(kKeyLeft), 0);
}

// Unlike the scan-code test, this calls ReadButtonWord after each Hold and before asking
// JoystickButton.
TEST_F(NamedControls, JoystickButtonNumbersFollowTheirBits) {
    const std::pair<int32_t, ButtonBit> buttons[] = {
        {kJoystickButtonZ, kBitZ},           {kJoystickButtonX, kBitX},
        {kJoystickButtonLeftControl, kBitLeftControl}, {kJoystickButtonCapsLock, kBitCapsLock},
        {kJoystickButtonSpace, kBitSpace},   {kJoystickButtonReturn, kBitReturn},
        {kJoystickButtonTab, kBitTab},       {kJoystickButtonPageDown, kBitPageDown},
        {kJoystickButtonPageUp, kBitPageUp}, {kJoystickButtonLeftShift, kBitLeftShift},
        {kJoystickButtonRightShift, kBitRightShift},
    };
    for (const auto& [number, bit] : buttons) {
        Hold(ButtonMask(bit));
        ReadButtonWord();
        // Every button number from 0 to 10 is checked, so a bit that also pressed a second number
        // in that range would fail.
        for (int32_t n = 0; n < 11; ++n) EXPECT_EQ(JoystickButton(0, n), n == number ? 1 : 0) << number << " " << n;
    }
}

// This needs no fixture and no device: ButtonWordFromKeys maps an SDL key-state array straight to
// a button word.
TEST(ButtonBitNames, EachBitIsPressedByTheKeyItIsNamedAfter) {
    const std::pair<SDLKey, ButtonBit> keys[] = {
        {SDLK_UP, kBitPadUp},       {SDLK_LEFT, kBitPadLeft},         {SDLK_DOWN, kBitPadDown},
        {SDLK_RIGHT, kBitPadRight}, {SDLK_RETURN, kBitReturn},        {SDLK_TAB, kBitTab},
        {SDLK_LSHIFT, kBitLeftShift}, {SDLK_RSHIFT, kBitRightShift},  {SDLK_z, kBitZ},
        {SDLK_x, kBitX},            {SDLK_LCTRL, kBitLeftControl},    {SDLK_CAPSLOCK, kBitCapsLock},
        {SDLK_PAGEUP, kBitPageUp},  {SDLK_PAGEDOWN, kBitPageDown},    {SDLK_SPACE, kBitSpace},
    };
    for (const auto& [key, bit] : keys) {
        // The array has one entry per SDL key and only the key under test is set, so the word must
        // be exactly that one bit.
        std::vector<uint8_t> state(SDLK_LAST, 0);
        state[key] = 1;
        EXPECT_EQ(ButtonWordFromKeys(state.data()), ButtonMask(bit)) << "SDL key " << key;
    }
}

}  // namespace
