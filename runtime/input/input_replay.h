// Deterministic input for testing games: the replay of an input script as the button source, the recording of
// a run's input as a script, and the frames that a program spends reading the buttons without presenting.
//
// KORVANE_REPLAY names a script (see input_script.h) whose steps are fed back by frame number. It takes
// precedence over every other button source, and the pointer follows the script too. The run ends normally
// after the script's last frame, unless the script ends in "hold".
//
// KORVANE_RECORD names a file that receives the run's input as a script: for each frame whose input differs
// from the frame before, one step with every button seen held during the frame (the words read in a frame are
// joined, so a tap between two presentations is kept) and the pointer as SDL saw it at the frame's end. The
// last line, "end N", names the frame in which the run ended. Replaying a recording gives every read of a frame
// that frame's step.
//
// Idle frames. With a replay, a recording or the fixed clock, a program that reads the buttons 256 times
// without presenting a frame has spent a frame: it is paced like a presented one (on the fixed clock: one
// frame period), and the frame number moves on, though nothing is shown or hashed. So a loop over KeyState
// (as the screen light's) or a wait for a key meets its replayed press at the same frame in every run, and a
// loop that watches a timer while it asks for keys comes to its end on the fixed clock.
#pragma once

#include <cstdint>

// How many reads without a presentation make an idle frame.
constexpr int32_t kReadsPerIdleFrame = 256;

// Opens the replay and the recording named by the environment. Prints a message naming the file (and for a
// faulty script the line) and returns false when either cannot be used.
bool OpenInputReplayAndRecording();
bool ReplayInUse();
// The button word that the replay gives to every read of the current frame.
uint32_t ReplayedButtonWord();
// Called for every button word read, from any source: joins it into the frame's recorded word and counts it
// towards an idle frame.
void NoteButtonWordRead(uint32_t word);
// The end of a presented frame (PresentFrame calls it last): the recording's step for the frame, the end of a
// replay after its last frame, and the next frame number.
void EndInputFrame();
// Writes the recording's "end" line and closes both files; the pointer samples SDL again.
void CloseInputReplayAndRecording();
