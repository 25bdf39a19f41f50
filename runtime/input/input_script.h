// The input script: buttons and pointer by frame number, as KORVANE_RECORD writes them and KORVANE_REPLAY
// plays them back.
//
// A text file, one step per line, a step written only for a frame whose input differs from the frame before:
//
//     korvane-input 1
//     # frame  button word  pointer x  pointer y  pointer buttons
//     30 00000100 0 0 0
//     31 00000000 0 0 0
//     end 40
//
// The first line names the format. Then each step: the frame number (decimal, from 1, each step's above the
// one before), the button word as exactly 8 hexadecimal digits (bit 0 up ... bit 18, as the device gives it),
// and optionally the pointer: x, y and SDL's button mask (1 for button 1, 2 for button 2, 4 for button 3).
// A step holds until the next; before the first, nothing is held and the pointer is at (0, 0). A step without
// the pointer keeps the pointer of the step before. Blank lines and lines starting with '#' are skipped.
// The last line may be "end N" (the run ends after frame N, which is not before the last step) or "hold" (the
// last step holds for ever and the program ends by itself); without either the run ends after the last step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct InputStep {
    int64_t frame = 0;
    uint32_t word = 0;
    int32_t pointer_x = 0;
    int32_t pointer_y = 0;
    uint8_t pointer_buttons = 0;
};

struct InputScript {
    std::vector<InputStep> steps;  // by rising frame number
    int64_t last_frame = 0;        // the run ends after this frame, unless hold
    bool hold = false;
};

extern const char kInputScriptHeader[];  // "korvane-input 1"

// Reads a whole script. On failure returns false with `error` naming the line: "line 3: ...".
bool ParseInputScript(const std::string& text, InputScript& script, std::string& error);
// The input in force during a frame: the last step at or before it (a step with all zero before the first).
// `hint` is the index to start looking from and is moved on; frames asked for in rising order cost nothing.
const InputStep& StepForFrame(const InputScript& script, int64_t frame, size_t& hint);
// One step as a line of the script, without the line end.
std::string FormatInputStep(const InputStep& step);
