// Fixed-point arithmetic of the 3D pipeline, shared with the mesh and scene layers: 16.16 numbers (1.0 = 65536),
// the float conversion at the interface, 64-bit products, the table-seeded Newton reciprocal and inverse square
// root, and the table sine and cosine.
//
// The pipeline runs on a core without a floating-point unit, and a frame drawn here must come out bit for bit
// the same on every machine and compiler. So nothing after the float conversion uses floating point, the
// tables are literal numbers, and every right shift of a negative number goes through ShiftRight, which relies
// on the shift being arithmetic (GCC and Clang define it so on every target we build for; C++20 requires it).
#pragma once

#include <cstdint>

namespace fixed {

constexpr int32_t kOne = 65536;

// Arithmetic right shift (sign bits shifted in), relied on by all fixed-point code.
constexpr int64_t ShiftRight(int64_t value, int bits) { return value >> bits; }

// Keeps the low 32 bits as a signed number (two's complement wrap, as GCC and Clang define the conversion).
constexpr int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

constexpr int32_t Saturate32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Product of two 16.16 numbers: formed in 64 bits, shifted right by 16, wrapped to 32 bits.
constexpr int32_t Multiply(int32_t a, int32_t b) {
    return Wrap32(ShiftRight(static_cast<int64_t>(a) * b, 16));
}

}  // namespace fixed

// A float to 16.16: times 65536, truncated toward zero. NaN gives 0; values beyond the 16.16 range saturate
// to INT32_MIN or INT32_MAX (infinities included), so that no conversion is undefined.
int32_t FloatToFixed(float value);

// 1/x in 16.16. x = 0 gives 0x7FFFFFFF. Within 1/1000 (plus a unit) of the true value while 1/x fits the
// format. The two magnitudes whose reciprocal does not fit wrap as the seed's 32-bit shifts imply: +-1 unit
// gives 0 and +-2 units give INT32_MIN. |INT32_MIN| is taken as 2^31.
int32_t FixedReciprocal(int32_t x);

// 1/sqrt(x) in 16.16, within 1/1000 of the true value (or one unit of the last place, when that is larger)
// for every positive x. x <= 0 gives 0x7FFFFFFF, as the reciprocal of 0 does.
int32_t FixedInverseSqrt(int32_t x);

// Sine and cosine of an angle in 16.16 radians, in 16.16 (at most 65535 in magnitude), from the quarter-sine
// table at 4096 steps per turn.
int32_t FixedSin(int32_t angle);
int32_t FixedCos(int32_t angle);

// The three read-only tables, for the tests and for layers that seed their own iterations from them.
extern const uint16_t kReciprocalSeeds[8];
extern const uint16_t kInverseSqrtSeeds[8];
extern const uint16_t kQuarterSine[1024];
