// Frame pacing.
#include "video/pacing.h"

#include <cstdint>

#include "frame/timing.h"
#include "input/window_events.h"
#include "video/video_context.h"

double PaceToDeadline(double& deadline, double period) {
    const double start = TickNow();
    double now;
    if (FixedClockInUse()) {
        // Window events are still drained once, for a quit request; then the frame has taken one period.
        if (PollWindowEvents() == 0) return 0.0;
        // Under the fixed clock there is no sleep: the frame takes exactly one period.
        AdvanceFixedClock(period);
        now = TickNow();
        deadline += period;
        if (period > 0) {
            while (deadline < now) deadline += period;
        }
        return (now - start) + 1.0;
    }
    for (;;) {
        if (PollWindowEvents() == 0) return 0.0;
        now = TickNow();
        // Sleeps only when more than 5 ms remain, waking 3 ms early; with deadline 100 and now 90
        // it sleeps 7 ms, assumes 100, then polls on real time.
        if (now + 5.0 < deadline) {
            const int32_t gap = static_cast<int32_t>(deadline - now);
            if (gap > 5) {
                SleepMs(static_cast<uint32_t>(gap - 3));
                now += gap;
            }
        }
        if (now > deadline) break;
    }
    deadline += period;
    // Passed deadlines are skipped: period 16, deadline 100, now 150 gives 116, 132, 148, then
    // 164.
    if (period > 0) {
        while (deadline < now) deadline += period;
    }
    return (now - start) + 1.0;
}

double PaceIdleVideoFrame() {
    if (g_video_context == nullptr) return 1.0;
    return PaceToDeadline(g_video_context->next_deadline, g_video_context->frame_period);
}
