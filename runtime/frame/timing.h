// The runtime's clock and its timer commands.
//
// Tick time is milliseconds since SDL started. The pacing of frames to the frame rate, which needs the window
// events and the video context, is in video/pacing.h; this clock sits below every other layer.
#pragma once

#include <cstdint>

struct FrameTimers {
    double last_frame = 0;
    double previous_frame = 0;
    double program_start = 0;
};

extern FrameTimers g_frame_timers;

double TickNow();
// Milliseconds between the last two presented frames; 1.0 when that is not positive.
float GetTimer();
// Milliseconds since the end of start-up.
float GetTimerAll();
// Busy-waits until GetTimerAll has advanced by ms.
void WaitMs(float ms);
void SleepMs(uint32_t ms);

// The frame period for a whole number of frames per second.
double FramePeriodFor(int32_t frames_per_second);
// Sets all three frame timers to the current tick time.
void ResetFrameTimers();
// Previous := last, last := now; once per presented frame.
void AdvanceFrameTimers();
