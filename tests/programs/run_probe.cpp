// A program for the tests of whole runs: after start-up it does what KORVANE_PROBE asks, over and over, so
// that tests can stop it from outside or watch what a run with a fixed clock, seed or input does.
//   "keys":    only asks for keys, never presents a frame (as the screen light does);
//   "frames":  presents frames;
//   "sleep":   sleeps in long steps;
//   "busy":    computes for ever without calling the runtime;
//   "numbers": prints random numbers and the runtime's timers, then ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/program.h"
#include "frame/timing.h"
#include "input/input_device.h"
#include "text/random.h"
#include "video/screen.h"

void ApplicationMain() {
    const char* probe = getenv("KORVANE_PROBE");
    const char* mode = probe != nullptr ? probe : "";
    puts("running");
    fflush(stdout);
    if (strcmp(mode, "numbers") == 0) {
        for (int i = 0; i < 4; ++i) printf("%d ", RandomInt(1000000));
        const float start = GetTimerAll();
        for (int i = 0; i < 3; ++i) PresentFrame();
        const float after_frames = GetTimerAll();
        SleepMs(250);
        WaitMs(40.0f);
        printf("\nframes=%.3f timer=%.3f sleep+wait=%.3f\n", after_frames - start, GetTimer(),
               GetTimerAll() - after_frames);
        return;
    }
    for (;;) {
        if (strcmp(mode, "keys") == 0) {
            KeyState(28);
        } else if (strcmp(mode, "frames") == 0) {
            PresentFrame();
        } else if (strcmp(mode, "sleep") == 0) {
            SleepMs(100000);
        } else if (strcmp(mode, "busy") == 0) {
            for (volatile uint64_t spin = 0;; spin = spin + 1) {
            }
        }
    }
}
