// Replay, recording and idle frames.
#include "input/input_replay.h"

#include <SDL.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/program.h"
#include "frame/timing.h"
#include "input/input_script.h"
#include "input/pointer_sampling.h"

namespace {

struct ReplayState {
    bool in_use = false;
    InputScript script;
    size_t hint = 0;
};

struct RecordingState {
    FILE* file = nullptr;
    uint32_t frame_word = 0;    // the words read in the current frame, joined
    InputStep last_written;     // the input in force before the first step: nothing held
};

ReplayState g_replay;
RecordingState g_recording;
int32_t g_reads_since_frame = 0;

const char* EnvironmentName(const char* variable) {
    const char* value = getenv(variable);
    return value != nullptr && value[0] != 0 ? value : nullptr;
}

const InputStep& CurrentStep() { return StepForFrame(g_replay.script, FrameNumber(), g_replay.hint); }

// The pointer seam while replaying: the script's pointer for the current frame.
uint8_t ReplayedMouseState(int* x, int* y) {
    const InputStep& step = CurrentStep();
    *x = step.pointer_x;
    *y = step.pointer_y;
    return step.pointer_buttons;
}

// The pointer's sampling rate follows the runtime's clock on the fixed clock, so that it samples the same way
// in every run.
int64_t ClockMs() { return static_cast<int64_t>(TickNow()); }

bool IdleFramesCounted() { return g_replay.in_use || g_recording.file != nullptr || FixedClockInUse(); }

// Reads a replay file whole. The name comes from the environment and is opened as given, relative to the
// directory the program was started in (start-up has not yet moved to the executable's own): it is a file of
// the developer's, not one of the game's that the file layer would look for in the pack.
bool LoadReplay(const char* name) {
    FILE* file = fopen(name, "rb");
    if (file == nullptr) {
        printf("Replay file \"%s\" cannot be read: %s\n", name, strerror(errno));
        return false;
    }
    std::string text;
    char block[4096];
    size_t count;
    while ((count = fread(block, 1, sizeof(block), file)) > 0) text.append(block, count);
    fclose(file);
    std::string error;
    if (!ParseInputScript(text, g_replay.script, error)) {
        printf("Replay file \"%s\": %s\n", name, error.c_str());
        return false;
    }
    g_replay.in_use = true;
    g_replay.hint = 0;
    return true;
}

void WriteRecordedStep(const InputStep& step) {
    fprintf(g_recording.file, "%s\n", FormatInputStep(step).c_str());
    // Each step reaches the file at once: a run that is killed keeps what it recorded.
    fflush(g_recording.file);
}

void RecordFrame() {
    InputStep step;
    step.frame = FrameNumber();
    step.word = g_recording.frame_word;
    int x = 0, y = 0;
    uint8_t buttons;
    if (g_replay.in_use) {
        buttons = ReplayedMouseState(&x, &y);
    } else {
        buttons = SDL_GetMouseState(&x, &y);
    }
    step.pointer_x = x;
    step.pointer_y = y;
    step.pointer_buttons = buttons;
    const InputStep& last = g_recording.last_written;
    if (step.word != last.word || step.pointer_x != last.pointer_x || step.pointer_y != last.pointer_y ||
        step.pointer_buttons != last.pointer_buttons) {
        WriteRecordedStep(step);
        g_recording.last_written = step;
    }
}

}  // namespace

bool OpenInputReplayAndRecording() {
    CloseInputReplayAndRecording();
    const char* replay = EnvironmentName("KORVANE_REPLAY");
    if (replay != nullptr && !LoadReplay(replay)) return false;
    const char* record = EnvironmentName("KORVANE_RECORD");
    if (record != nullptr) {
        g_recording.file = fopen(record, "w");
        if (g_recording.file == nullptr) {
            printf("Recording file \"%s\" cannot be written: %s\n", record, strerror(errno));
            g_replay = ReplayState();
            return false;
        }
        fprintf(g_recording.file, "%s\n", kInputScriptHeader);
        fflush(g_recording.file);
    }
    if (g_replay.in_use) PointerSampling().mouse_state = ReplayedMouseState;
    if (FixedClockInUse()) PointerSampling().wall_ms = ClockMs;
    g_reads_since_frame = 0;
    return true;
}

bool ReplayInUse() { return g_replay.in_use; }

uint32_t ReplayedButtonWord() { return g_replay.in_use ? CurrentStep().word : 0; }

void NoteButtonWordRead(uint32_t word) {
    g_recording.frame_word |= word;
    if (FrameNumber() == 0 || !IdleFramesCounted()) return;
    if (++g_reads_since_frame < kReadsPerIdleFrame) return;
    if (PaceIdleFrame() == 0.0) EndProgram();
    EndInputFrame();
}

void EndInputFrame() {
    g_reads_since_frame = 0;
    if (FrameNumber() == 0) return;
    if (g_recording.file != nullptr) RecordFrame();
    g_recording.frame_word = 0;
    if (g_replay.in_use && !g_replay.script.hold && FrameNumber() >= g_replay.script.last_frame) EndProgram();
    AdvanceFrameNumber();
}

void CloseInputReplayAndRecording() {
    if (g_recording.file != nullptr) {
        // The frame in which the run ended was not presented; what was read in it is part of the run.
        if (FrameNumber() > 0) RecordFrame();
        fprintf(g_recording.file, "end %" PRId64 "\n", FrameNumber());
        fclose(g_recording.file);
    }
    if (g_replay.in_use || g_recording.file != nullptr || FixedClockInUse()) ResetPointerSampling();
    g_recording = RecordingState();
    g_replay = ReplayState();
    g_reads_since_frame = 0;
}
