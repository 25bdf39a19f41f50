// Composing the colours that commands take: 24-bit integers 0x00BBGGRR, red in the low byte.
#pragma once

#include <cstdint>

// The colour of red, green and blue, each 0..255; values outside are clamped to that range.
constexpr int32_t Rgb(int32_t red, int32_t green, int32_t blue) {
    const auto clamp = [](int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    return clamp(red) | (clamp(green) << 8) | (clamp(blue) << 16);
}
