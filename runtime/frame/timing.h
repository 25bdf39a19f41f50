// The runtime's clock, its timer commands, the pacing of frames to the frame rate, and frame numbers.
//
// Tick time is milliseconds since SDL started. Frames are paced on a fixed grid of deadlines that starts when
// video opens: a presentation sleeps until about 3 ms before its deadline, polls window events for the rest,
// then moves the deadline on by whole periods, skipping those that passed during a slow frame.
//
// The fixed clock (KORVANE_FIXED_CLOCK) replaces tick time for deterministic runs: it starts at 0 and moves
// only by exactly one frame period per presented frame and by the time asked for in sleeps and waits, which
// return at once. A run is then as fast as the machine allows, and every timer reads the same in every run.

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
// Changes the frame period (1000 / whole frames per second, or 2 ms for rates below 1); the deadline stays.
void SetFrameRate(float rate);

// The frame period for a whole number of frames per second.
double FramePeriodFor(int32_t frames_per_second);
// Sets all three frame timers to the current tick time.
void ResetFrameTimers();
// Previous := last, last := now; once per presented frame.
void AdvanceFrameTimers();

// The pacing half of a presentation. Returns 0.0 when a quit request (Escape or a quit event) was seen, before
// the deadline is touched; otherwise the milliseconds spent plus 1.0, with deadline moved past now. On the
// fixed clock the frame takes exactly one period and nothing sleeps.
double PaceToDeadline(double& deadline, double period);
// Paces a frame that the program spent without presenting (see FrameNumber) on the video context's grid.
// Returns as PaceToDeadline does; 1.0 without a video context.
double PaceIdleFrame();

// Frame numbers, by which recordings, replays and frame hashes name frames. Start-up's own frames are frame 0;
// the application's first frame is frame 1, and each presented frame moves the number on by one. A program
// that reads the buttons many times without presenting (a loop over KeyState, a wait for a key) spends frames
// too: see the input layer's idle frames.
int64_t FrameNumber();
// Frame 1 begins: called at the end of start-up.
void StartFrameNumbers();
void AdvanceFrameNumber();
