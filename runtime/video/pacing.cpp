// Frame pacing.
#include "video/pacing.h"

#include <cstdint>

#include "frame/timing.h"
#include "input/window_events.h"

double PaceToDeadline(double& deadline, double period) {
    const double start = TickNow();
    double now;
    for (;;) {
        if (PollWindowEvents() == 0) return 0.0;
        now = TickNow();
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
    if (period > 0) {
        while (deadline < now) deadline += period;
    }
    return (now - start) + 1.0;
}
