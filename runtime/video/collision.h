// Pixel-exact collision of pictures placed on the screen: whole numbered pictures, or single frames of
// animation strips. A pixel is solid when it differs from its picture's key565; nothing is drawn and the
// BackBuffer is not read. Coordinates are plain screen positions of the caller; the clip rectangle plays no
// part.
//
// Two wholly opaque pictures collide as soon as their rectangles meet, edges included, without looking at a
// pixel. A picture without pixels (empty, or a capture from off screen) collides with nothing, and pixels
// outside a picture count as empty: a frame that lies partly or wholly outside its picture (a negative frame
// number, a frame past the strip, a frame larger than the picture) takes part only with what lies inside.
#pragma once

#include <cstdint>

struct SpriteSlot;

// 1 when pictures number_a at (xa, ya) and number_b at (xb, yb) touch, else 0.
int32_t SpritesCollide(int32_t number_a, int32_t xa, int32_t ya, int32_t number_b, int32_t xb, int32_t yb);
// The same for one frame of each picture (the whole picture when its frame size is 0), each frame's
// top-left corner at the given position.
int32_t AnimFramesCollide(int32_t number_a, int32_t frame_a, int32_t xa, int32_t ya, int32_t number_b, int32_t frame_b,
                          int32_t xb, int32_t yb);
// The shared test: A's top-left corner at (ax, ay), B's at (bx, by), the screen rectangle [x0, x1) x [y0, y1)
// examined. Points are visited in four interleaved passes (even column and row offsets first, then even
// column and odd row, odd column and even row, both odd), so a hit anywhere is found early.
int32_t PixelOverlap(const SpriteSlot& a, int64_t ax, int64_t ay, const SpriteSlot& b, int64_t bx, int64_t by,
                     int64_t x0, int64_t x1, int64_t y0, int64_t y1);
