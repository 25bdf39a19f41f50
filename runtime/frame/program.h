// The spine of a program that every layer may reach: start-up settings, end state, runtime errors, and the
// calls that ask for the end.
//
// The runtime provides `main` (frame/entry.h): it starts the runtime, runs the application's own
// ApplicationMain and finishes. An application defines ApplicationMain and ends through EndProgram (or by
// returning from ApplicationMain). This header sits below everything else in the runtime, so that text
// values, files, input and video can raise a runtime error or end the program; the end itself (shutdown and
// the launcher, frame/finish.h) sits at the top and is reached through the finish handler that start-up
// installs.
#pragma once

#include <cstdint>

struct StartupSettings {
    int32_t screen_width = 320;
    int32_t screen_height = 240;
    int32_t fullscreen = 1;
    int32_t frame_rate = 60;
    int32_t debug_mode = 0;
    int32_t grab_input = 0;
};

struct EndState {
    float end_reason = 0;
    float end_line = 0;
    float current_line = 0;
    float current_module = 0;
};

// Runtime error codes passed to SetEndReason.
enum RuntimeErrorCode : int32_t {
    kEndNormal = 0,
    kErrorChannelTransfer = 3,
    kErrorChannelNumberOrAllocation = 7,
    kErrorAppendToMultiDimensional = 8,
    kErrorArrayIndex = 9,
    kErrorDataExhausted = 20,
};

extern StartupSettings g_startup_settings;
extern EndState g_end_state;

// Provided by the application.
void ApplicationMain();

// The normal end: end reason 0, then FinishProgram.
void EndProgram();
void SetEndReason(float code);
void SetSourcePosition(int32_t module, int32_t line);
// A fatal runtime error: SetEndReason(code), then FinishProgram.
void RaiseRuntimeError(int32_t code);

// The finish handler: what ends the program. Start-up installs FinishProgram (shutdown, then the launcher).
// Until one is installed, the end flushes standard output and exits with status 0 through the system calls.
using FinishHandler = void (*)();
void InstallFinishHandler(FinishHandler handler);
// Ends the program through the installed finish handler, without touching the end state. A finish requested
// while another is under way returns at once (to the caller, who must not go on as if nothing happened).
void RequestFinish();
