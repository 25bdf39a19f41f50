// Pictures drawn stretched, scaled about their centre, and turned: the nearest-neighbour stretch into the
// BackBuffer, the turn of a picture into the rotation scratch slot, and the commands built on the two.
//
// These are software blits: they honour the clip rectangle, the colour key and the current blend just as
// BlitImage does. A turn first renders the turned picture into one scratch slot (kept between calls and
// grown only when a larger one is needed), then blits or stretches the scratch. Angles are in degrees; the
// sine is a parabolic approximation computed in single precision, so a turn comes out the same on every
// machine. A non-finite angle or factor draws nothing.
#pragma once

#include <cstdint>

struct SpriteSlot;

// The sine of an angle in degrees as a 16.16 number: 65535 at 90, 32767 at 30. Every step is single
// precision. Angles of any size are reduced exactly to one turn first.
int32_t FastSin(float degrees);

// Draws the whole picture into the rectangle between the two corners (in either order), each destination
// pixel taking the source pixel its position maps to. Only the part inside the clip rectangle is worked on.
void StretchBlit(const SpriteSlot& slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The same with corners beyond the 32-bit range (the scaled and zoomed commands reach them).
void StretchBlitWide(const SpriteSlot& slot, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

// The largest side of the rotation scratch; a picture whose turned square would be larger is not turned.
constexpr int32_t kMaxRotationSide = 16384;

// Renders the picture turned by `degrees` about its centre into `scratch`, a square of side
// max(width, height) x 142 / 100. Pixels outside the turned picture are transparent. `capacity_side` is the
// side the scratch's arrays were allocated for (updated when they are reallocated). False when nothing was
// rendered (an empty picture, a non-finite angle, a side above kMaxRotationSide, no memory).
bool RotateInto(const SpriteSlot& slot, float degrees, SpriteSlot& scratch, int32_t& capacity_side);

// BlitSpriteStretched: the picture drawn into the w x h rectangle at (x, y); a negative w or h makes the
// rectangle end at x or y.
void BlitSpriteStretched(int32_t number, int32_t x, int32_t y, int32_t w, int32_t h);
// The picture scaled by sx, sy about its centre.
void BlitSpriteScaled(int32_t number, int32_t x, int32_t y, float sx, float sy);
// The picture turned about its centre: drawn at (x, y) turned or not, it keeps the same centre.
void BlitSpriteRotated(int32_t number, int32_t x, int32_t y, float angle);
// Turned, then zoomed about the same centre; a negative zoom draws as its magnitude.
void BlitSpriteRotatedScaled(int32_t number, int32_t x, int32_t y, float angle, float zoom);

// The rotation scratch, for tests and the benchmarks; empty until the first turn.
const SpriteSlot& RotationScratch();
// Empties the rotation scratch (at program exit).
void ReleaseRotationScratch();
