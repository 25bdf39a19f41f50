// Frame periods, timers and the pacing grid, on a simulated clock: every read of the clock advances it by a
// small step, and a sleep advances it by the time slept.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "frame/system_calls.h"
#include "frame/timing.h"
#include "video/pacing.h"
#include "video/video_context.h"

namespace {

uint32_t g_now = 0;
uint32_t g_step_per_read = 0;
std::vector<uint32_t> g_sleeps;

uint64_t g_reads = 0;
constexpr uint64_t kReadsBeforeGivingUp = 1000000;

// A clock that is read a million times within one pacing call is spinning; the test is ended rather than
// left to spin for the 49.7 days until the tick count comes round again.
struct SpinningClock {};

uint32_t FakeTicks() {
    if (++g_reads > kReadsBeforeGivingUp) throw SpinningClock();
    const uint32_t now = g_now;
    g_now += g_step_per_read;
    return now;
}

void FakeSleep(uint32_t ms) {
    g_sleeps.push_back(ms);
    g_now += ms;
}

class SimulatedClock : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        g_step_per_read = 0;
        g_sleeps.clear();
        g_reads = 0;
        ResetTickClock();
        System().read_ticks = FakeTicks;
        System().sleep_ms = FakeSleep;
        g_frame_timers = FrameTimers();
    }
    void TearDown() override {
        ResetSystemCalls();
        ResetTickClock();
    }
};

TEST(FramePeriod, WholeFramesPerSecondOrTwoMilliseconds) {
    struct Case {
        int32_t rate;
        double period;
    };
    const Case cases[] = {{60, 1000.0 / 60}, {29, 1000.0 / 29}, {1, 1000.0}, {0, 2.0}, {-5, 2.0}};
    for (const Case& c : cases) EXPECT_EQ(FramePeriodFor(c.rate), c.period) << c.rate;
}

TEST(FramePeriod, SetFrameRateTakesTheIntegerPartAndKeepsTheDeadline) {
    RevuDIVavuduri video;
    g_video_context = &video;
    video.next_deadline = 1234.5;
    const struct {
        float rate;
        double period;
    } cases[] = {{29.9f, 1000.0 / 29}, {0.0f, 2.0}, {0.9f, 2.0}, {60.0f, 1000.0 / 60}, {-3.0f, 2.0}};
    for (const auto& c : cases) {
        SetFrameRate(c.rate);
        EXPECT_EQ(video.frame_period, c.period) << c.rate;
        EXPECT_EQ(video.next_deadline, 1234.5);
    }
    g_video_context = nullptr;
}

TEST_F(SimulatedClock, TimersMeasureFramesAndTheProgram) {
    ResetFrameTimers();
    EXPECT_EQ(GetTimer(), 1.0f);  // before any frame
    g_now += 250;
    EXPECT_EQ(GetTimerAll(), 250.0f);
    AdvanceFrameTimers();
    g_now += 17;
    AdvanceFrameTimers();
    EXPECT_EQ(GetTimer(), 17.0f);
    g_step_per_read = 1;
    const float before = GetTimerAll();
    WaitMs(40.0f);
    EXPECT_GE(GetTimerAll(), before + 40.0f);
}

TEST_F(SimulatedClock, PacingSleepsToThreeMillisecondsBeforeTheDeadlineThenPolls) {
    double deadline = 1000.0 + 1000.0 / 60;
    const double period = 1000.0 / 60;
    g_step_per_read = 1;  // polling moves time on
    const double spent = PaceToDeadline(deadline, period);
    ASSERT_EQ(g_sleeps.size(), 1u);
    // 15 whole milliseconds to go at the first look (reading the clock took one): sleep 12, poll the rest.
    EXPECT_EQ(g_sleeps[0], 12u);
    EXPECT_GT(g_now, 1000u + 16u);
    EXPECT_DOUBLE_EQ(deadline, 1000.0 + 2 * period);
    EXPECT_GT(spent, 16.0);
}

TEST_F(SimulatedClock, DeadlinesStayOnTheGridAndMissedOnesAreSkipped) {
    const double start = 1000.0;
    const double period = 1000.0 / 60;
    double deadline = start;
    g_step_per_read = 0;
    std::vector<double> deadlines;
    // Frames of 5 ms work, then one of 50 ms, then 5 ms again.
    const uint32_t work[] = {5, 5, 50, 5, 5};
    for (uint32_t ms : work) {
        g_now += ms;
        g_step_per_read = 1;
        PaceToDeadline(deadline, period);
        g_step_per_read = 0;
        EXPECT_GE(deadline, static_cast<double>(g_now - 1));  // the next deadline is still ahead
        deadlines.push_back(deadline);
    }
    for (double d : deadlines) {
        const double frames = (d - start) / period;
        EXPECT_NEAR(frames, std::round(frames), 1e-9) << d;  // on the grid from the opening of video
    }
    // The 50 ms frame runs past two deadlines; both are skipped rather than shifting the grid.
    EXPECT_NEAR((deadlines[2] - deadlines[1]) / period, 3.0, 1e-9);
    g_sleeps.clear();
    const uint32_t before = g_now;
    double late = static_cast<double>(g_now) - 3 * period;
    g_step_per_read = 1;
    const double spent = PaceToDeadline(late, period);
    // Already past the deadline: no sleep and no wait.
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_LE(g_now - before, 3u);
    EXPECT_LT(spent, 4.0);
    EXPECT_GT(late, static_cast<double>(before));
}

TEST_F(SimulatedClock, AnEscapeKeyWaitingEndsPacingBeforeTheDeadlineMoves) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(32, 32, 16, 0), nullptr);
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
    double deadline = 5000.0;
    EXPECT_EQ(PaceToDeadline(deadline, 1000.0 / 60), 0.0);
    EXPECT_EQ(deadline, 5000.0);
    EXPECT_TRUE(g_sleeps.empty());
    SDL_Quit();
}

// The 32-bit tick count wraps after 49.7 days of uptime. Pacing, waits and timers keep counting across the
// wrap: a deadline just before it is passed just after it.
TEST_F(SimulatedClock, TheTickWrapIsHarmless) {
    const double period = 1000.0 / 60;
    g_now = 0xFFFFFFFFu - 10;
    ResetFrameTimers();
    double deadline = TickNow() + period;  // 4 ms after the wrap
    g_step_per_read = 1;
    double spent = 0;
    try {
        spent = PaceToDeadline(deadline, period);
    } catch (const SpinningClock&) {
        FAIL() << "pacing spins after the tick count wraps";
    }
    EXPECT_LT(g_now, 100u);                  // past the wrap, shortly after the deadline
    EXPECT_LT(spent, period + 5.0);
    EXPECT_GT(deadline, 4294967296.0);       // the deadline goes on counting
    EXPECT_LT(deadline, 4294967296.0 + 2 * period + 5.0);
    // Timers and waits measure across the wrap too.
    EXPECT_GT(GetTimerAll(), 15.0f);
    EXPECT_LT(GetTimerAll(), 40.0f);
    g_reads = 0;
    try {
        WaitMs(30.0f);
    } catch (const SpinningClock&) {
        FAIL() << "a wait spins across the wrap";
    }
    EXPECT_GE(GetTimerAll(), 45.0f);
}

// The fixed clock moves by exactly one period per paced frame and by the time asked for in sleeps and waits,
// without sleeping and without reading the system's ticks.
TEST_F(SimulatedClock, TheFixedClockMovesByFramesSleepsAndWaitsOnly) {
    UseFixedClock(true);
    const double period = 1000.0 / 60;
    ResetFrameTimers();
    EXPECT_EQ(TickNow(), 0.0);
    double deadline = 0.0;
    for (int frame = 1; frame <= 3; ++frame) {
        AdvanceFrameTimers();
        EXPECT_DOUBLE_EQ(PaceToDeadline(deadline, period), period + 1.0);
        EXPECT_DOUBLE_EQ(TickNow(), frame * period);
        EXPECT_DOUBLE_EQ(deadline, frame * period);
    }
    AdvanceFrameTimers();
    EXPECT_FLOAT_EQ(GetTimer(), static_cast<float>(period));
    SleepMs(250);
    EXPECT_DOUBLE_EQ(TickNow(), 3 * period + 250.0);
    const float before = GetTimerAll();
    WaitMs(40.5f);
    EXPECT_GE(GetTimerAll(), before + 40.5f);
    EXPECT_LT(GetTimerAll(), before + 41.5f);
    // A sleep longer than a frame leaves the deadline behind; the next frame lands on the grid again.
    PaceToDeadline(deadline, period);
    const double frames = deadline / period;
    EXPECT_NEAR(frames, std::round(frames), 1e-9);
    EXPECT_GE(deadline, TickNow());
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_EQ(g_reads, 0u);
    UseFixedClock(false);
    EXPECT_FALSE(FixedClockInUse());
}

}  // namespace
