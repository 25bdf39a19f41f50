// Clock, timers and frame numbers.
#include "frame/timing.h"

#include <cstdlib>
#include <cstring>

#include "frame/program.h"
#include "frame/system_calls.h"

FrameTimers g_frame_timers;

namespace {

// The tick count as the system gives it is 32 bits wide. Each time a reading comes out far below the one
// before (by more than half the range), the count has wrapped, and 2^32 is added to every reading from then
// on. A small step back is not a wrap and is taken as it is.
struct TickExtension {
    uint32_t last_reading = 0;
    uint64_t wrapped = 0;
};

TickExtension g_ticks;

struct FixedClock {
    bool in_use = false;
    double now = 0;
};

FixedClock g_fixed_clock;
int64_t g_frame_number = 0;
IdleFramePacer g_idle_frame_pacer = nullptr;

}  // namespace

void AdvanceFixedClock(double ms) {
    if (g_fixed_clock.in_use && ms > 0) g_fixed_clock.now += ms;
}

double TickNow() {
    if (g_fixed_clock.in_use) return g_fixed_clock.now;
    const uint32_t reading = System().read_ticks();
    if (reading < g_ticks.last_reading && g_ticks.last_reading - reading > 0x80000000u) g_ticks.wrapped += 1ull << 32;
    g_ticks.last_reading = reading;
    return static_cast<double>(g_ticks.wrapped + reading);
}

void ResetTickClock() {
    g_ticks = TickExtension();
    g_fixed_clock.now = 0;
}

void UseFixedClock(bool fixed) {
    g_fixed_clock.in_use = fixed;
    g_fixed_clock.now = 0;
}

bool FixedClockInUse() { return g_fixed_clock.in_use; }

void UseFixedClockIfAsked() {
    const char* value = getenv("KORVANE_FIXED_CLOCK");
    if (value != nullptr && value[0] != 0 && strcmp(value, "0") != 0) UseFixedClock(true);
}

float GetTimer() {
    const float elapsed = static_cast<float>(g_frame_timers.last_frame - g_frame_timers.previous_frame);
    return elapsed <= 0 ? 1.0f : elapsed;
}

float GetTimerAll() { return static_cast<float>(TickNow() - g_frame_timers.program_start); }

void WaitMs(float ms) {
    const float end = GetTimerAll() + ms;
    // The fixed clock jumps by the time asked for; single-precision rounding of the timer may leave it a
    // fraction short, which the loop's 1 ms steps make up.
    if (g_fixed_clock.in_use) AdvanceFixedClock(ms);
    while (GetTimerAll() < end) {
        if (StopRequested()) EndProgram();
        if (g_fixed_clock.in_use) AdvanceFixedClock(1.0);
    }
}

// Ctrl-C or SIGTERM cuts a sleep short and ends the program, also one that does nothing but sleep and wait.
void SleepMs(uint32_t ms) {
    if (g_fixed_clock.in_use) {
        AdvanceFixedClock(ms);
    } else {
        System().sleep_ms(ms);
    }
    if (StopRequested()) EndProgram();
}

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

void InstallIdleFramePacer(IdleFramePacer pacer) { g_idle_frame_pacer = pacer; }

double PaceIdleFrame() { return g_idle_frame_pacer != nullptr ? g_idle_frame_pacer() : 1.0; }

int64_t FrameNumber() { return g_frame_number; }

void StartFrameNumbers() { g_frame_number = 1; }

void AdvanceFrameNumber() {
    if (g_frame_number > 0) ++g_frame_number;
}
