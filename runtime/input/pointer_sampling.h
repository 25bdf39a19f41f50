// The pointer's sampling seam: where the pointer filter takes the mouse state (position and SDL button mask)
// and the wall clock in milliseconds. SDL and the system clock by default; tests and the input replay put
// their own in. Kept apart from the pointer filter so that the replay reaches it without the screen.
#pragma once

#include <cstdint>

struct PointerSampler {
    uint8_t (*mouse_state)(int* x, int* y);
    int64_t (*wall_ms)();
};
PointerSampler& PointerSampling();
void ResetPointerSampling();
