// The pointer's sampling seam and its defaults.
#include "input/pointer_sampling.h"

#include <SDL.h>
#include <sys/time.h>

namespace {

uint8_t SdlMouseState(int* x, int* y) {
    // Pumping first lets SDL take in pending input, so the returned state is current.
    SDL_PumpEvents();
    return SDL_GetMouseState(x, y);
}

int64_t WallMs() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

const PointerSampler kDefaultSampler = {SdlMouseState, WallMs};
PointerSampler g_sampler = kDefaultSampler;

}  // namespace

PointerSampler& PointerSampling() { return g_sampler; }

// Puts SDL and the system clock back after a test or replay swapped its own in.
void ResetPointerSampling() { g_sampler = kDefaultSampler; }
