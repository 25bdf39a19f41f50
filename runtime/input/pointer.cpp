// Pointer sampling and smoothing.
#include "input/pointer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "input/input_device.h"
#include "video/screen.h"

namespace {

// Capacity of the kept samples; once full, each new sample pushes out the oldest.
constexpr int kMaxSamples = 14;
// ReadPointer keeps reading until this many samples are kept. With 13 or 14 already kept, a call
// takes a single reading, while the first call after a reset or a release reads at least 13.
constexpr int kSamplesWanted = 13;
// Far samples that must gather within one call before they replace the kept samples. The count
// restarts with each call, so only a call that starts with fewer than 13 kept samples can reach
// it.
constexpr int kJumpsToAccept = 9;
// Pixels on either axis that a sample may lie from the device's pointer position before it counts
// as a jump.
constexpr int kJumpDistance = 15;

struct Sample {
    int x, y;
};

struct PointerFilter {
    Sample samples[kMaxSamples];
    int sample_count = 0;
    // Half the minimum, so the first rate-limit check, now minus this, is huge and cannot
    // overflow.
    int64_t last_sample_ms = INT64_MIN / 2;
    // Copy of the last delivered report, read back by PreviousReport and LastPointerButtons.
    int16_t delivered[6] = {0, 0, 0, 0, 0, 0};
};

PointerFilter g_filter;

// Samples stay ordered oldest first; when full, the oldest is shifted out before appending.
void KeepSample(const Sample& sample) {
    if (g_filter.sample_count == kMaxSamples) {
        memmove(g_filter.samples, g_filter.samples + 1, sizeof(Sample) * (kMaxSamples - 1));
        --g_filter.sample_count;
    }
    g_filter.samples[g_filter.sample_count++] = sample;
}

// The newest sample weighs 8, those before it 7 down to 1, every older one 1.
Sample WeightedPosition() {
    // With 14 kept samples the weights total 42 (8 down to 1, then six 1s). At least one sample
    // must be kept, since the sums are divided by the total.
    int64_t sum_x = 0, sum_y = 0, weights = 0;
    for (int i = 0; i < g_filter.sample_count; ++i) {
        const int age = g_filter.sample_count - 1 - i;
        const int weight = std::max(8 - age, 1);
        sum_x += static_cast<int64_t>(weight) * g_filter.samples[i].x;
        sum_y += static_cast<int64_t>(weight) * g_filter.samples[i].y;
        weights += weight;
    }
    // For these non-negative coordinates this gives the floor of the weighted mean. Example: x
    // values 10, 20, 30 weigh 6, 7, 8, so 440 / 21 = 20.95 gives 20.
    return {static_cast<int>((sum_x * 256 / weights) >> 8), static_cast<int>((sum_y * 256 / weights) >> 8)};
}

void Deliver(PointerState& state) { memcpy(g_filter.delivered, state, sizeof(g_filter.delivered)); }

// The values delivered last time, without their movement: movement counts only in the report that measured
// it, so a report that takes no new position (rate-limited, released, off the screen) moves by nothing.
void PreviousReport(PointerState& state) {
    memcpy(state, g_filter.delivered, sizeof(PointerState));
    state[3] = state[4] = state[5] = 0;
}

}  // namespace

// Assigning a fresh filter also resets the sampling time, so the next ReadPointer samples at once.
void ResetPointerFilter() { g_filter = PointerFilter(); }

int32_t LastPointerButtons() { return (g_filter.delivered[0] != 0) | ((g_filter.delivered[1] != 0) << 1); }

int32_t ReadPointer(PointerState& state) {
    InputDevice* device = g_input_device;
    // With no device, or availability below 0, the report is all zeros and the result is 0; every
    // other path returns 1.
    if (device == nullptr || device->pointer_availability < 0) {
        memset(state, 0, sizeof(PointerState));
        return 0;
    }
    // Loaded first so every early return below hands back the last buttons with zero movement.
    PreviousReport(state);
    const int64_t now = PointerSampling().wall_ms();
    // Under 6 ms since the last sampling there is no new reading, and the time is not updated, so
    // the interval counts from the last real sample.
    if (now - g_filter.last_sample_ms < 6) return 1;
    g_filter.last_sample_ms = now;
    // Only button 1 can be set below; buttons 2 and 3 and the wheel stay 0 from here on.
    state[0] = state[1] = state[2] = state[5] = 0;

    Sample jumps[kJumpsToAccept];
    int jump_count = 0;
    // At least one new sample per call, and enough for a steady average; at most 14 are kept.
    do {
        Sample sample;
        const uint8_t buttons = PointerSampling().mouse_state(&sample.x, &sample.y);
        // With button 1 up, the samples are dropped so the next press averages only its own
        // positions, and a released report with zero movement is delivered.
        if (!(buttons & SDL_BUTTON(1))) {
            g_filter.sample_count = 0;
            state[0] = 0;
            Deliver(state);
            return 1;
        }
        // Outside 0–319 by 0–239, the call ends with the previous report, delivers nothing and
        // keeps the samples gathered so far.
        if (sample.x < 0 || sample.x > 319 || sample.y < 0 || sample.y > 239) {
            PreviousReport(state);
            return 1;
        }
        // A far sample enters the average like any other; the jump count only decides whether the
        // older samples are thrown away.
        KeepSample(sample);
        // The reference is the last smoothed position, or whatever SetPointerPosition or
        // PointerPosition's clamping left there.
        if (std::abs(sample.x - device->pointer_x) > kJumpDistance ||
            std::abs(sample.y - device->pointer_y) > kJumpDistance) {
            jumps[jump_count++] = sample;
            // Example: after a release the pointer is touched 100 pixels away. The first nine
            // readings are all jumps, so the kept samples become just those nine, the reference
            // moves to the ninth, and the four readings still needed are compared with the new
            // place.
            if (jump_count == kJumpsToAccept) {
                // The jump persisted: it is where the pointer really is now.
                memcpy(g_filter.samples, jumps, sizeof(jumps));
                g_filter.sample_count = kJumpsToAccept;
                device->pointer_x = sample.x;
                device->pointer_y = sample.y;
                jump_count = 0;
            }
        }
    } while (g_filter.sample_count < kSamplesWanted);
    const Sample position = WeightedPosition();
    state[0] = 1;
    // Movement is measured against the last reported position, not the last sample, and is
    // truncated to 16 bits.
    state[3] = static_cast<int16_t>(position.x - device->last_reported_x);
    state[4] = static_cast<int16_t>(position.y - device->last_reported_y);
    device->last_reported_x = static_cast<int16_t>(position.x);
    device->last_reported_y = static_cast<int16_t>(position.y);
    // The smoothed position becomes the reference for the next jump test.
    device->pointer_x = position.x;
    device->pointer_y = position.y;
    device->last_wheel = state[5];
    Deliver(state);
    return 1;
}

void PointerPosition(int32_t& x, int32_t& y, int32_t& button1, int32_t& button2) {
    PointerState state;
    ReadPointer(state);
    x = y = button1 = button2 = 0;
    if (g_input_device == nullptr) return;
    int32_t width, height;
    GetScreenSize(width, height);
    InputDevice& device = *g_input_device;
    // The clamp is written back, so later jump tests start from an on-screen point. Example: width
    // 320 and a stored x of 400 gives 319.
    device.pointer_x = std::max(0, std::min(device.pointer_x, width - 1));
    device.pointer_y = std::max(0, std::min(device.pointer_y, height - 1));
    x = device.pointer_x;
    y = device.pointer_y;
    button1 = state[0] != 0;
    button2 = state[1] != 0;
}

void PointerPosition(float& x, float& y, float& button1, float& button2) {
    int32_t ix, iy, b1, b2;
    PointerPosition(ix, iy, b1, b2);
    x = static_cast<float>(ix);
    y = static_cast<float>(iy);
    button1 = static_cast<float>(b1);
    button2 = static_cast<float>(b2);
}

void SetPointerPosition(int32_t x, int32_t y) {
    if (g_input_device == nullptr) return;
    // This only moves the jump reference; the next delivered ReadPointer replaces it with the
    // smoothed position.
    g_input_device->pointer_x = x;
    g_input_device->pointer_y = y;
}

int32_t PointerAxis(int32_t n) {
    static const int kStateIndex[6] = {3, 4, 5, 0, 1, 2};
    // Each call samples anew, so a second call less than 6 ms after a sampling one sees the
    // previous buttons with zero movement. Example: n = 3 reads state index 0, button 1, as 0 or
    // 1.
    if (n < 0 || n > 5) return 0;
    PointerState state;
    if (ReadPointer(state) == 0) return 0;
    const int16_t value = state[kStateIndex[n]];
    return n >= 3 ? (value != 0) : value;
}
