// Stretched, scaled and turned pictures: the sine to the bit, the turned picture in the scratch slot, the
// exact stretch mapping, keys and blends, hostile angles and factors.
#include "video/transformed_blits.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "picture_maker.h"
#include "video/blend_ops.h"
#include "video/primitives.h"
#include "video_fixture.h"

namespace {

constexpr uint16_t kBackground = 0x0842;

// The reduction to one turn as a plain loop, one subtraction at a time in single precision.
float ReduceByLoop(float d) {
    while (d > 360.0f) d -= 360.0f;
    while (d < 0.0f) d += 360.0f;
    return d;
}

std::vector<uint16_t> Screen() {
    return std::vector<uint16_t>(g_back_buffer.colour_buffer, g_back_buffer.colour_buffer + g_back_buffer.pixel_count);
}

}  // namespace

using TransformedBlits = VideoTest;

TEST(FastSin, GivesTheListedValuesToTheBit) {
    const struct {
        float degrees;
        int32_t expected;
    } cases[] = {{0, 0}, {30, 32767}, {45, 46387}, {90, 65535}, {180, -1}, {270, -65535}, {360, 1}};
    for (const auto& c : cases) EXPECT_EQ(FastSin(c.degrees), c.expected) << c.degrees;
    EXPECT_EQ(FastSin(450), FastSin(90));
    EXPECT_EQ(FastSin(-90), FastSin(270));
}

TEST(FastSin, LargeAnglesReduceAsTheTurnByTurnLoopDoes) {
    // Below 2^24 the result must be that of the loop, which these values still finish quickly.
    for (float degrees : {725.3f, 720.0f, -360.0f, -0.001f, 1000000.5f, 5000000.75f, -1234567.25f, 16777215.0f,
                          -16777215.0f, 8388607.5f})
        EXPECT_EQ(FastSin(degrees), FastSin(ReduceByLoop(degrees))) << degrees;
}

TEST(FastSin, HugeAnglesAreReducedAtOnce) {
    // From 2^33 on the loop would never end (d - 360 rounds back to d); the exact remainder is used instead.
    for (float degrees : {1e10f, -1e10f, 8589934592.0f, 1e12f, -3e38f, std::numeric_limits<float>::max()}) {
        // Like the loop, a positive whole number of turns ends at 360 (FLT_MAX is one), a negative one at 0.
        float remainder = static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0));
        if (remainder < 0) remainder += 360.0f;
        if (remainder == 0 && degrees > 0) remainder = 360.0f;
        EXPECT_EQ(FastSin(degrees), FastSin(remainder)) << degrees;
    }
}

TEST_F(TransformedBlits, RotationAtAngleZeroFillsTheListedScratchArea) {
    SpriteSlot& picture = MakePicture(1, 100, 50, PositionPixel);
    SpriteSlot scratch;
    int32_t capacity = 0;
    ASSERT_TRUE(RotateInto(picture, 0.0f, scratch, capacity));
    ASSERT_EQ(scratch.width, 142);
    ASSERT_EQ(scratch.height, 142);
    // The cosine is 65535, not 65536: offsets 0 and 1 from the centre both land on the centre pixel, so source
    // column 50 and row 25 appear twice and the picture spans columns 21..121 and rows 46..96.
    const auto source_of = [](int32_t offset, int32_t centre) { return offset <= 0 ? offset + centre : offset - 1 + centre; };
    for (int32_t j = 0; j < 142; ++j) {
        for (int32_t i = 0; i < 142; ++i) {
            const bool inside = i >= 21 && i <= 121 && j >= 46 && j <= 96;
            const uint16_t got = scratch.pixels[j * 142 + i];
            if (inside)
                ASSERT_EQ(got, PositionPixel(source_of(i - 71, 50), source_of(j - 71, 25))) << i << "," << j;
            else
                ASSERT_EQ(got, scratch.key565) << i << "," << j;
        }
        EXPECT_EQ(scratch.row_has_key[j], 1) << j;  // every row has transparent columns at its ends
    }
    EXPECT_EQ(scratch.has_key_pixels, 1);
    EmptySlot(scratch);
}

TEST_F(TransformedBlits, TurnedOpaquePictureKeepsItsWhitePixels) {
    // An opaque picture's key is 0xFFFF; a turn must still show its white pixels (and its near-white ones).
    MakePicture(2, 10, 10, [](int32_t x, int32_t) { return x < 5 ? 0xFFFF : 0xFFFE; });
    Clear(kBackground);
    BlitSpriteRotated(2, 50, 60, 0.0f);
    // Scratch side 14, drawn at (48, 58); at angle 0 the picture covers scratch columns and rows 2..12.
    for (int32_t y = 50; y < 80; ++y)
        for (int32_t x = 40; x < 70; ++x) {
            const bool inside = x >= 50 && x <= 60 && y >= 60 && y <= 70;
            const uint16_t expected = !inside ? kBackground : (x - 50 <= 4 ? 0xFFFF : 0xFFFE);
            ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
        }
    EXPECT_NE(RotationScratch().key565, 0xFFFF);
    EXPECT_NE(RotationScratch().key565, 0xFFFE);
}

TEST_F(TransformedBlits, TurnedKeyedPictureKeepsItsTransparentPixels) {
    SpriteSlot& picture = MakePicture(3, 8, 8, [](int32_t x, int32_t y) { return (x + y) % 3 == 0 ? kClearPixel : 0x07E0; });
    Clear(kBackground);
    BlitSpriteRotated(3, 100, 100, 90.0f);
    EXPECT_EQ(RotationScratch().key565, picture.key565);
    // The turned picture shows green and, where the picture was transparent, the background; nothing else.
    const size_t green = PixelsEqualTo(0x07E0).size();
    EXPECT_GT(green, 30u);
    EXPECT_EQ(green + PixelsEqualTo(kBackground).size(), static_cast<size_t>(g_back_buffer.pixel_count));
    size_t background_inside = 0;
    for (int32_t y = 101; y < 107; ++y)
        for (int32_t x = 101; x < 107; ++x) background_inside += Pixel(x, y) == kBackground;
    EXPECT_GT(background_inside, 6u);
}

TEST_F(TransformedBlits, TurnKeepsTheCentre) {
    // A single solid pixel in the middle of an odd-sized keyed picture stays where it was at every angle.
    MakePicture(4, 21, 21, [](int32_t x, int32_t y) { return x == 10 && y == 10 ? 0x001F : kClearPixel; });
    for (float angle : {0.0f, 37.0f, 90.0f, 180.0f, 271.0f}) {
        Clear(kBackground);
        BlitSpriteRotated(4, 100, 80, angle);
        const auto found = PixelsEqualTo(0x001F);
        ASSERT_FALSE(found.empty()) << angle;
        for (const auto& [x, y] : found) {
            EXPECT_NEAR(x, 110, 1) << angle;
            EXPECT_NEAR(y, 90, 1) << angle;
        }
    }
}

TEST_F(TransformedBlits, ScratchIsKeptAndGrownOnlyWhenTooSmall) {
    MakePicture(5, 100, 50, PositionPixel);
    MakePicture(6, 10, 10, PositionPixel);
    BlitSpriteRotated(5, 0, 0, 10.0f);
    const uint16_t* large = RotationScratch().pixels;
    ASSERT_NE(large, nullptr);
    BlitSpriteRotated(6, 0, 0, 10.0f);
    EXPECT_EQ(RotationScratch().pixels, large);
    EXPECT_EQ(RotationScratch().width, 14);
    ReleaseRotationScratch();
    EXPECT_EQ(RotationScratch().pixels, nullptr);
}

TEST_F(TransformedBlits, EmptyHugeAndNonFiniteTurnsDrawNothing) {
    MakePicture(7, 16, 16, PositionPixel);
    // 12000 x 142 / 100 is above the scratch's largest side.
    MakePicture(8, 12000, 1, [](int32_t, int32_t) { return 0x1234; });
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    Clear(kBackground);
    BlitSpriteRotated(9, 100, 100, 30.0f);  // never filled
    BlitSpriteRotated(8, 0, 100, 30.0f);
    BlitSpriteRotated(7, 100, 100, inf);
    BlitSpriteRotated(7, 100, 100, nan);
    BlitSpriteRotatedScaled(7, 100, 100, 30.0f, inf);
    BlitSpriteRotatedScaled(7, 100, 100, 30.0f, nan);
    BlitSpriteRotatedScaled(7, 100, 100, -inf, 2.0f);
    EXPECT_EQ(PixelsEqualTo(kBackground).size(), static_cast<size_t>(g_back_buffer.pixel_count));
}

TEST_F(TransformedBlits, NegativeZoomDrawsAsItsMagnitude) {
    MakePicture(10, 20, 12, [](int32_t x, int32_t y) { return (x * y) % 5 == 0 ? kClearPixel : PositionPixel(x, y); });
    Clear(kBackground);
    BlitSpriteRotatedScaled(10, 120, 100, 33.0f, 2.0f);
    const std::vector<uint16_t> positive = Screen();
    Clear(kBackground);
    BlitSpriteRotatedScaled(10, 120, 100, 33.0f, -2.0f);
    EXPECT_EQ(Screen(), positive);
    EXPECT_LT(PixelsEqualTo(kBackground).size(), static_cast<size_t>(g_back_buffer.pixel_count));
}

TEST_F(TransformedBlits, StretchMapsEveryDestinationPixelExactly) {
    // Destination offset i reads source column (i x width) / dw, rows likewise: 10 -> 20 gives 2 x 2 blocks.
    const struct {
        int32_t source, target;
    } cases[] = {{10, 20}, {10, 30}, {7, 19}, {10, 3}, {3, 100}, {64, 64}};
    for (const auto& c : cases) {
        MakePicture(11, c.source, c.source, PositionPixel);
        Clear(kBackground);
        BlitSpriteStretched(11, 5, 7, c.target, c.target);
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 120; ++x) {
                const int32_t i = x - 5, j = y - 7;
                const bool inside = i >= 0 && i < c.target && j >= 0 && j < c.target;
                const uint16_t expected =
                    inside ? PositionPixel(i * c.source / c.target, j * c.source / c.target) : kBackground;
                ASSERT_EQ(Pixel(x, y), expected) << c.source << "->" << c.target << " at " << x << "," << y;
            }
    }
}

TEST_F(TransformedBlits, NegativeSizesOrderTheCornersAndZeroHeightDrawsNothing) {
    MakePicture(12, 10, 10, PositionPixel);
    Clear(kBackground);
    BlitSpriteStretched(12, 60, 40, 20, 10);
    const std::vector<uint16_t> expected = Screen();
    Clear(kBackground);
    BlitSpriteStretched(12, 80, 50, -20, -10);  // the 20 columns left of x, the 10 rows above y
    EXPECT_EQ(Screen(), expected);
    Clear(kBackground);
    BlitSpriteStretched(12, 80, 50, 20, 0);
    BlitSpriteStretched(12, 80, 50, 0, 20);
    EXPECT_EQ(PixelsEqualTo(kBackground).size(), static_cast<size_t>(g_back_buffer.pixel_count));
}

TEST_F(TransformedBlits, StretchIsClippedToTheViewport) {
    MakePicture(13, 10, 10, PositionPixel);
    Clear(kBackground);
    SetViewport(40, 30, 50, 40);
    BlitSpriteStretched(13, -20, -10, 100, 100);  // 10 x 10 blocks, starting left of and above the viewport
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const bool inside = x >= 40 && x < 90 && y >= 30 && y < 70;
            const uint16_t expected = inside ? PositionPixel((x - 40 + 20) / 10, (y - 30 + 10) / 10) : kBackground;
            ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(TransformedBlits, StretchKeysAndBlends) {
    // Keyed pictures skip their key; opaque ones copy white without a blend and skip it (their key) with one.
    MakePicture(14, 4, 4, [](int32_t x, int32_t) { return x == 0 ? kClearPixel : 0x8410; });
    MakePicture(15, 4, 4, [](int32_t x, int32_t) { return x == 0 ? 0xFFFF : 0x8410; });
    const struct {
        int32_t picture;
        int32_t blend;
        uint16_t first_column, others;
    } cases[] = {
        {14, 0, kBackground, 0x8410},
        {15, 0, 0xFFFF, 0x8410},
        {14, -128, kBackground, blend::Mix(kBackground, 0x8410, 128)},
        {15, -128, kBackground, blend::Mix(kBackground, 0x8410, 128)},
        {15, 64, kBackground, blend::Add(kBackground, 0x8410, 64)},
    };
    for (const auto& c : cases) {
        Clear(kBackground);
        SetBlend(c.blend);
        BlitSpriteStretched(c.picture, 10, 10, 8, 8);
        SetBlend(0);
        for (int32_t y = 10; y < 18; ++y)
            for (int32_t x = 10; x < 18; ++x)
                ASSERT_EQ(Pixel(x, y), x < 12 ? c.first_column : c.others)
                    << c.picture << " blend " << c.blend << " at " << x << "," << y;
    }
}

TEST_F(TransformedBlits, ScaledDrawsAboutTheCentre) {
    MakePicture(16, 10, 10, PositionPixel);
    Clear(kBackground);
    BlitSpriteScaled(16, 100, 100, 2.0f, 3.0f);  // 20 x 30 at (95, 90)
    const std::vector<uint16_t> scaled = Screen();
    Clear(kBackground);
    BlitSpriteStretched(16, 95, 90, 20, 30);
    EXPECT_EQ(Screen(), scaled);
}

TEST_F(TransformedBlits, HugeFactorsWorkOnlyOnTheClippedArea) {
    // A 64 x 64 picture zoomed a million times: only the screen's pixels are worked on, and they show the
    // picture's middle. A hang or an allocation of the unclipped size would fail the run.
    MakePicture(17, 64, 64, PositionPixel);
    Clear(kBackground);
    BlitSpriteScaled(17, 128, 88, 1e6f, 1e6f);
    EXPECT_EQ(Pixel(0, 0), PositionPixel(31, 31));
    EXPECT_EQ(Pixel(319, 239), PositionPixel(32, 32));
    Clear(kBackground);
    BlitSpriteRotatedScaled(17, 128, 88, 0.0f, 1e6f);
    EXPECT_EQ(PixelsEqualTo(kBackground).size(), 0u);
    Clear(kBackground);
    BlitSpriteStretched(17, -1000000000, -1000000000, 2000000000, 2000000000);
    EXPECT_EQ(PixelsEqualTo(PositionPixel(32, 32)).size(), static_cast<size_t>(g_back_buffer.pixel_count));
    Clear(kBackground);
    BlitSpriteScaled(17, 0, 0, 3e38f, 3e38f);  // the scaled size overflows to infinity: nothing drawn
    EXPECT_EQ(PixelsEqualTo(kBackground).size(), static_cast<size_t>(g_back_buffer.pixel_count));
}

TEST_F(TransformedBlits, ExtremePositionsStayInRange) {
    // Sums of caller positions and sizes are formed in 64 bits: nothing wraps round onto the screen.
    MakePicture(18, 64, 64, PositionPixel);
    Clear(kBackground);
    BlitSpriteStretched(18, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
    BlitSpriteStretched(18, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN);
    BlitSpriteStretched(18, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);  // ends at (-1, -1)
    BlitSpriteRotated(18, INT32_MAX, INT32_MIN, 10.0f);
    BlitSpriteRotatedScaled(18, INT32_MIN, INT32_MAX, 10.0f, 3.0f);
    BlitSpriteRotatedScaled(18, INT32_MAX, 0, 10.0f, 3.0f);
    BlitSpriteScaled(18, INT32_MAX, INT32_MAX, 2.0f, 2.0f);
    EXPECT_EQ(PixelsEqualTo(kBackground).size(), static_cast<size_t>(g_back_buffer.pixel_count));
}
