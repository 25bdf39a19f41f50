// The fixed-point helpers: the three tables against their formulas, the float conversion at the interface,
// the reciprocal and inverse square root against exact values, and the table sine and cosine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "rasterizer/fixed_point.h"

namespace {

TEST(FixedTables, MatchTheirFormulas) {
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(kReciprocalSeeds[i], static_cast<uint16_t>(262144 / (8 + i))) << i;
        EXPECT_EQ(kInverseSqrtSeeds[i], static_cast<uint16_t>(std::floor(65536.0 / std::sqrt(2.0 + i / 4.0)))) << i;
    }
    EXPECT_EQ(kReciprocalSeeds[0], 0x8000);
    EXPECT_EQ(kInverseSqrtSeeds[0], 0xB504);
    for (int i = 0; i < 1024; ++i)
        EXPECT_EQ(kQuarterSine[i], static_cast<uint16_t>(65535.0 * std::sin(M_PI / 2 * i / 1024.0))) << i;
    EXPECT_EQ(kQuarterSine[1], 100);
    EXPECT_EQ(kQuarterSine[2], 201);
    EXPECT_EQ(kQuarterSine[1023], 65534);
}

TEST(FloatToFixed, TruncatesTowardZeroAndSaturatesWhatDoesNotFit) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        int32_t out;
    } cases[] = {
        {1.0f, 65536},        {-1.0f, -65536},       {0.5f, 32768},          {1.0f / 65536, 1},
        {-1.0f / 65536, -1},  {1.9f / 65536, 1},     {-1.9f / 65536, -1},    {32767.0f, 32767 * 65536},
        {40000.0f, INT32_MAX}, {-40000.0f, INT32_MIN}, {inf, INT32_MAX},      {-inf, INT32_MIN},
        {std::nanf(""), 0},   {-32768.0f, INT32_MIN}, {0.1f, 6553},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToFixed(c.in), c.out) << c.in;
}

TEST(FixedReciprocal, ExactOnPowersOfTwoAndCloseEverywhereItFits) {
    EXPECT_EQ(FixedReciprocal(0), 0x7FFFFFFF);
    EXPECT_EQ(FixedReciprocal(65536), 65536);
    EXPECT_EQ(FixedReciprocal(131072), 32768);
    EXPECT_EQ(FixedReciprocal(-65536), -65536);
    EXPECT_EQ(FixedReciprocal(32768), 131072);
    // Every magnitude from 4 units (2^-14) up, with the three bits after the leading one varied.
    for (int shift = 2; shift <= 30; ++shift)
        for (uint32_t low = 0; low < 64; ++low) {
            const int64_t x = (int64_t{1} << shift) + ((low << shift) >> 6);
            if (x > INT32_MAX) continue;
            const double exact = 65536.0 * 65536.0 / static_cast<double>(x);
            const int32_t got = FixedReciprocal(static_cast<int32_t>(x));
            EXPECT_NEAR(got, exact, exact * 1e-3 + 2) << x;
            EXPECT_EQ(FixedReciprocal(static_cast<int32_t>(-x)), -got) << x;
        }
}

TEST(FixedReciprocal, TinyInputsWrapAsTheirArithmeticDoes) {
    // 1/x does not fit in 16.16 for 1 and 2 units; the seed's shifts wrap in 32 bits.
    EXPECT_EQ(FixedReciprocal(1), 0);
    EXPECT_EQ(FixedReciprocal(-1), 0);
    EXPECT_EQ(FixedReciprocal(2), INT32_MIN);
    EXPECT_EQ(FixedReciprocal(-2), INT32_MIN);
    // 3 units fits (21845.33) and comes out close.
    EXPECT_EQ(FixedReciprocal(3), 1431677610);
    EXPECT_EQ(FixedReciprocal(-3), -1431677610);
    // 4 units: 1/x = 16384.0 exactly fits.
    EXPECT_EQ(FixedReciprocal(4), 16384 * 65536);
    // INT32_MIN is taken as 2^31 (32768.0): its reciprocal is 2 units, negated.
    EXPECT_EQ(FixedReciprocal(INT32_MIN), -2);
    EXPECT_EQ(FixedReciprocal(INT32_MAX), 2);
}

TEST(FixedInverseSqrt, WithinOneThousandthOverThePositiveRange) {
    EXPECT_EQ(FixedInverseSqrt(0), 0x7FFFFFFF);
    EXPECT_EQ(FixedInverseSqrt(-65536), 0x7FFFFFFF);
    EXPECT_EQ(FixedInverseSqrt(INT32_MIN), 0x7FFFFFFF);
    EXPECT_EQ(FixedInverseSqrt(65536), 65536);
    EXPECT_EQ(FixedInverseSqrt(4 * 65536), 32768);
    EXPECT_EQ(FixedInverseSqrt(1), 256 * 65536);
    uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Spread over every magnitude: a random value shifted down by a random amount.
        const int32_t x = static_cast<int32_t>((state >> 1) >> (state % 31));
        if (x <= 0) continue;
        const double exact = 65536.0 / std::sqrt(x / 65536.0);
        const int32_t got = FixedInverseSqrt(x);
        ASSERT_LE(std::fabs(got - exact), std::max(exact / 1000, 1.0)) << x;
    }
}

TEST(FixedSine, FollowsTheQuarterTableAtFourThousandStepsPerTurn) {
    const int32_t half_pi = 102944;  // pi/2 in 16.16
    EXPECT_EQ(FixedSin(0), 0);
    EXPECT_EQ(FixedCos(0), 65534);  // index 1024: bit 10 set, mirrored entry 1023
    EXPECT_EQ(FixedSin(half_pi), 65534);
    EXPECT_EQ(FixedSin(-half_pi), -65534);
    EXPECT_EQ(FixedCos(2 * half_pi), -65534);
    // 16.16 angle -> (a * 10430) >> 16 steps of 1/65536 turn -> >> 4: table index 1 is 16 steps.
    EXPECT_EQ(FixedSin(101), kQuarterSine[1]);  // 101 * 10430 >> 16 = 16
    EXPECT_EQ(FixedSin(100), 0);                // 15 steps: still index 0
    // Negative angles are brought up by whole turns first.
    EXPECT_EQ(FixedSin(-411774 + 101), FixedSin(101));
    EXPECT_EQ(FixedSin(INT32_MIN), FixedSin(static_cast<int32_t>(INT32_MIN + int64_t{5216} * 411774)));
    for (int32_t a = -500000; a < 500000; a += 997) {
        const double radians = a / 65536.0;
        EXPECT_NEAR(FixedSin(a) / 65536.0, std::sin(radians), 0.0025) << a;
        EXPECT_NEAR(FixedCos(a) / 65536.0, std::cos(radians), 0.0025) << a;
    }
}

}  // namespace
