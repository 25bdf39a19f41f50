// Clock and timers.
#include "frame/timing.h"

#include "frame/system_calls.h"

FrameTimers g_frame_timers;

double TickNow() { return static_cast<double>(System().read_ticks()); }

float GetTimer() {
    const float elapsed = static_cast<float>(g_frame_timers.last_frame - g_frame_timers.previous_frame);
    return elapsed <= 0 ? 1.0f : elapsed;
}

float GetTimerAll() { return static_cast<float>(TickNow() - g_frame_timers.program_start); }

void WaitMs(float ms) {
    const float end = GetTimerAll() + ms;
    while (GetTimerAll() < end) {
    }
}

void SleepMs(uint32_t ms) { System().sleep_ms(ms); }

double FramePeriodFor(int32_t frames_per_second) {
    return frames_per_second > 0 ? 1000.0 / frames_per_second : 2.0;
}

void ResetFrameTimers() {
    const double now = TickNow();
    g_frame_timers.last_frame = now;
    g_frame_timers.previous_frame = now;
    g_frame_timers.program_start = now;
}

void AdvanceFrameTimers() {
    g_frame_timers.previous_frame = g_frame_timers.last_frame;
    g_frame_timers.last_frame = TickNow();
}
