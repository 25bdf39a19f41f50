// Pixel-exact collision: opaque and keyed pictures, white pixels of an opaque picture, animation frames, and
// frames that lie outside their pictures.
#include "video/collision.h"

#include "picture_maker.h"
#include "video_fixture.h"

namespace {

int32_t Solid(int32_t, int32_t) { return 0x8410; }

}  // namespace

using Collision = VideoTest;

TEST_F(Collision, OpaquePicturesCollideWhenTheirEdgesMeet) {
    MakePicture(1, 16, 16, Solid);
    MakePicture(2, 16, 16, Solid);
    const struct {
        int32_t xb, yb, expected;
    } cases[] = {{16, 0, 1}, {17, 0, 0}, {0, 16, 1}, {0, 17, 0}, {-16, -16, 1}, {-17, 3, 0}, {5, 5, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(SpritesCollide(1, 0, 0, 2, c.xb, c.yb), c.expected) << c.xb << "," << c.yb;
        EXPECT_EQ(SpritesCollide(2, c.xb, c.yb, 1, 0, 0), c.expected) << "swapped " << c.xb << "," << c.yb;
    }
}

TEST_F(Collision, KeyedPicturesCollideOnlyWhereSolidPixelsOverlap) {
    // A and B: a solid 4 x 4 block at (2, 2) of a transparent 10 x 10 picture. A at (0, 0), so its block
    // covers columns and rows 2..5; B at (bx, by), its block at bx + 2 .. bx + 5.
    const auto block = [](int32_t x, int32_t y) { return x >= 2 && x < 6 && y >= 2 && y < 6 ? 0x001F : kClearPixel; };
    MakePicture(3, 10, 10, block);
    MakePicture(4, 10, 10, block);
    const struct {
        int32_t bx, by, expected;
    } cases[] = {
        {4, 0, 0},  // B's block starts at column 6, next to A's last column: one pixel apart, no shared pixel
        {3, 0, 1},  // moved by one: column 5 is shared
        {0, 3, 1},  // likewise in rows
        {0, 4, 0},
        {3, 3, 1},  // the blocks share only pixel (5, 5)
        {4, 4, 0},  // diagonal neighbours
        {8, 0, 0},  // the rectangles overlap, but only in transparent columns
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpritesCollide(3, 0, 0, 4, c.bx, c.by), c.expected) << c.bx << "," << c.by;
        EXPECT_EQ(SpritesCollide(4, c.bx, c.by, 3, 0, 0), c.expected) << "swapped " << c.bx << "," << c.by;
    }
}

TEST_F(Collision, OpaqueOverKeyedPicture) {
    MakePicture(5, 8, 8, Solid);
    // Keyed: left half solid, right half transparent.
    MakePicture(6, 16, 16, [](int32_t x, int32_t) { return x < 8 ? 0x07E0 : kClearPixel; });
    EXPECT_EQ(SpritesCollide(5, 8, 4, 6, 0, 0), 0);  // over the transparent half
    EXPECT_EQ(SpritesCollide(5, 1, 4, 6, 0, 0), 1);  // over the solid half
    EXPECT_EQ(SpritesCollide(6, 0, 0, 5, 8, 4), 0);
    EXPECT_EQ(SpritesCollide(6, 0, 0, 5, 7, 4), 1);  // one column over the solid half
}

TEST_F(Collision, WhitePixelsOfAnOpaquePictureCountAsEmptyAgainstAKeyedOne) {
    // The opaque picture's key is 0xFFFF: its white area does not collide with a keyed picture's solid pixels.
    MakePicture(7, 16, 16, [](int32_t x, int32_t) { return x < 8 ? 0xFFFF : 0x8410; });
    MakePicture(8, 4, 4, [](int32_t x, int32_t y) { return x == 0 && y == 0 ? kClearPixel : 0x001F; });
    EXPECT_EQ(SpritesCollide(8, 2, 2, 7, 0, 0), 0);
    EXPECT_EQ(SpritesCollide(8, 6, 2, 7, 0, 0), 1);
}

TEST_F(Collision, PicturesWithoutPixelsCollideWithNothing) {
    MakePicture(9, 16, 16, Solid);
    EXPECT_EQ(SpritesCollide(9, 0, 0, 10, 0, 0), 0);  // 10 was never filled
    EXPECT_EQ(SpritesCollide(10, 0, 0, 10, 0, 0), 0);
    EXPECT_EQ(SpritesCollide(9, 0, 0, -1, 0, 0), 0);
    EXPECT_EQ(SpritesCollide(9, 0, 0, 70000, 0, 0), 0);
}

TEST_F(Collision, FramesOfAStrip) {
    // A 4-frame strip of 8 x 8 frames in two rows: frame n has a solid 2 x 2 block at (2n, 2n) of its frame.
    MakePicture(
        11, 16, 16,
        [](int32_t x, int32_t y) {
            const int32_t frame = (y / 8) * 2 + x / 8, fx = x % 8, fy = y % 8;
            return fx / 2 == frame && fy / 2 == frame ? 0x001F : kClearPixel;
        },
        8, 8);
    MakePicture(12, 2, 2, [](int32_t, int32_t) { return 0xF800; }, 0, 0);
    for (int32_t frame = 0; frame < 4; ++frame)
        for (int32_t probe = 0; probe < 4; ++probe)
            EXPECT_EQ(AnimFramesCollide(11, frame, 100, 50, 12, 0, 100 + 2 * probe, 50 + 2 * probe), frame == probe)
                << frame << " " << probe;
    // The small picture has frame size 0: it takes part as a whole, whatever its frame number.
    EXPECT_EQ(AnimFramesCollide(12, 7, 102, 52, 11, 1, 100, 50), 1);
}

TEST_F(Collision, FrameSizeZeroComparesWholePicturesAsSpritesCollide) {
    MakePicture(13, 12, 9, [](int32_t x, int32_t y) { return (x + 2 * y) % 5 == 0 ? 0x07E0 : kClearPixel; });
    MakePicture(14, 7, 11, [](int32_t x, int32_t y) { return (3 * x + y) % 7 == 0 ? 0x001F : kClearPixel; });
    MakePicture(15, 6, 6, Solid);
    int32_t hits = 0;
    for (int32_t number : {14, 15})
        for (int32_t dy = -12; dy <= 12; ++dy)
            for (int32_t dx = -13; dx <= 13; ++dx) {
                const int32_t expected = SpritesCollide(13, 40, 40, number, 40 + dx, 40 + dy);
                ASSERT_EQ(AnimFramesCollide(13, 3, 40, 40, number, 5, 40 + dx, 40 + dy), expected) << dx << "," << dy;
                hits += expected;
            }
    EXPECT_GT(hits, 50);  // the positions include both answers
}

TEST_F(Collision, FramesOutsideTheirPictureHaveNoPixels) {
    // Frames past the strip, negative frames and frames larger than the picture never read outside it.
    MakePicture(16, 16, 8, Solid, 8, 8);  // two opaque frames
    MakePicture(17, 16, 8, [](int32_t x, int32_t) { return x < 8 ? 0x001F : kClearPixel; }, 8, 8);
    MakePicture(18, 8, 8, Solid, 0, 0);
    MakePicture(19, 4, 4, Solid, 32, 32);  // frame larger than the picture
    const struct {
        int32_t number, frame, expected;
    } cases[] = {{16, 0, 1}, {16, 1, 1}, {16, 2, 0}, {16, -1, 0}, {16, 1000000, 0}, {16, INT32_MIN, 0},
                 {17, 0, 1}, {17, 1, 0},  {17, 5, 0},  {17, -3, 0},  {19, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(AnimFramesCollide(c.number, c.frame, 0, 0, 18, 0, 0, 0), c.expected) << c.number << " " << c.frame;
        EXPECT_EQ(AnimFramesCollide(18, 0, 0, 0, c.number, c.frame, 0, 0), c.expected) << c.number << " " << c.frame;
    }
    // The larger frame counts only where the picture is: 4 x 4 at its corner.
    EXPECT_EQ(AnimFramesCollide(19, 0, 0, 0, 18, 0, 4, 0), 1);  // edges meet
    EXPECT_EQ(AnimFramesCollide(19, 0, 0, 0, 18, 0, 5, 0), 0);
}

TEST_F(Collision, PixelOverlapAnswersTheSameForEveryHitPosition) {
    // One solid pixel in each keyed picture: found wherever it lies, whatever pass of the scan reaches it.
    for (int32_t py = 0; py < 5; ++py)
        for (int32_t px = 0; px < 5; ++px) {
            MakePicture(20, 5, 5, [&](int32_t x, int32_t y) { return x == px && y == py ? 0x001F : kClearPixel; });
            MakePicture(21, 5, 5, [&](int32_t x, int32_t y) { return x == px && y == py ? 0x07E0 : kClearPixel; });
            EXPECT_EQ(SpritesCollide(20, 10, 10, 21, 10, 10), 1) << px << "," << py;
            EXPECT_EQ(SpritesCollide(20, 10, 10, 21, 11, 10), 0) << px << "," << py;
        }
}
