// The runtime's clock, its timer commands, and frame numbers.
//
// Tick time is milliseconds since SDL started. The pacing of frames to the frame rate, which needs the window
// events and the video context, is in video/pacing.h; this clock sits below every other layer.
//
// The fixed clock (KORVANE_FIXED_CLOCK) replaces tick time for deterministic runs: it starts at 0 and moves
// only by exactly one frame period per presented frame and by the time asked for in sleeps and waits, which
// return at once. A run is then as fast as the machine allows, and every timer reads the same in every run.
#pragma once

#include <cstdint>

struct FrameTimers {
    double last_frame = 0;
    double previous_frame = 0;
    double program_start = 0;
};

extern FrameTimers g_frame_timers;

// Tick time in milliseconds. The 32-bit tick count wraps after 49.7 days; TickNow keeps counting across the
// wrap, so deadlines and timers compare correctly on either side of it.
double TickNow();
// Forgets the wraps counted so far and the fixed clock's time (for tests that drive the clock by hand).
void ResetTickClock();
// Switches the fixed clock on (at time 0) or off.
void UseFixedClock(bool fixed);
bool FixedClockInUse();
// Moves the fixed clock on by ms (the pacing moves it by a frame period); nothing when it is off.
void AdvanceFixedClock(double ms);
// Switches the fixed clock on when the environment variable KORVANE_FIXED_CLOCK is set to anything but ""
// or "0". Start-up calls it before video opens, so that the grid of deadlines starts on the fixed clock.
void UseFixedClockIfAsked();
// Milliseconds between the last two presented frames; 1.0 when that is not positive.
float GetTimer();
// Milliseconds since the end of start-up.
float GetTimerAll();
// Busy-waits until GetTimerAll has advanced by ms. Both waits end the program when Ctrl-C or SIGTERM asked
// for a stop.
void WaitMs(float ms);
void SleepMs(uint32_t ms);

// The frame period for a whole number of frames per second.
double FramePeriodFor(int32_t frames_per_second);
// Sets all three frame timers to the current tick time.
void ResetFrameTimers();
// Previous := last, last := now; once per presented frame.
void AdvanceFrameTimers();

// Paces a frame that the program spent without presenting (see FrameNumber) on the video context's grid, by
// the pacer the video layer installs. Returns as the presentation's pacing does: 0.0 when a quit request was
// seen, otherwise the milliseconds spent plus 1.0; 1.0 while no pacer is installed.
using IdleFramePacer = double (*)();
void InstallIdleFramePacer(IdleFramePacer pacer);
double PaceIdleFrame();

// Frame numbers, by which recordings, replays and frame hashes name frames. Start-up's own frames are frame 0;
// the application's first frame is frame 1, and each presented frame moves the number on by one. A program
// that reads the buttons many times without presenting (a loop over KeyState, a wait for a key) spends frames
// too: see the input layer's idle frames.
int64_t FrameNumber();
// Frame 1 begins: called at the end of start-up.
void StartFrameNumbers();
void AdvanceFrameNumber();
