// Sprite collision: the rectangle each test examines and the interleaved pixel scan.
#include "video/collision.h"

#include <algorithm>

#include "video/sprite.h"

namespace {

// Scans [x0, x1) x [y0, y1), which lies inside both pictures, for a point where B is solid (and A too when
// kTestA). Offsets are taken as 64-bit indexes into each picture's pixels.
template <bool kTestA>
int32_t ScanInterleaved(const SpriteSlot& a, int64_t ax, int64_t ay, const SpriteSlot& b, int64_t bx, int64_t by,
                        int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    const uint16_t key_a = a.key565, key_b = b.key565;
    const int64_t stride_a = int64_t{2} * a.width, stride_b = int64_t{2} * b.width;
    // Column parity, row parity: both even, even and odd, odd and even, both odd.
    static const int kPasses[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto& pass : kPasses) {
        const int64_t first_row = y0 + pass[1];
        if (first_row >= y1) continue;
        for (int64_t x = x0 + pass[0]; x < x1; x += 2) {
            int64_t index_a = (first_row - ay) * a.width + (x - ax);
            int64_t index_b = (first_row - by) * b.width + (x - bx);
            for (int64_t y = first_row; y < y1; y += 2, index_a += stride_a, index_b += stride_b) {
                if (b.pixels[index_b] == key_b) continue;
                if (!kTestA || a.pixels[index_a] != key_a) return 1;
            }
        }
    }
    return 0;
}

bool HasPicture(const SpriteSlot* slot) {
    return slot != nullptr && slot->pixels != nullptr && slot->width > 0 && slot->height > 0;
}

// A frame placed on the screen: the picture's top-left corner, and the part of the frame that lies inside
// the picture (half-open screen rectangle).
struct PlacedFrame {
    int64_t picture_x, picture_y;
    int64_t left, top, right, bottom;
};

// False when the frame has no pixel inside its picture.
bool PlaceFrame(const SpriteSlot& slot, const SpriteInfo& info, int32_t frame, int64_t x, int64_t y,
                PlacedFrame& placed) {
    int64_t source_x = 0, source_y = 0, width = info.logical_width, height = info.logical_height;
    if (info.frame_width != 0) {
        const int64_t per_row = info.logical_width / info.frame_width;
        if (per_row != 0) {
            source_x = (frame % per_row) * info.frame_width;
            source_y = (frame / per_row) * info.frame_height;
        } else {
            source_y = static_cast<int64_t>(frame) * info.frame_height;
        }
        width = info.frame_width;
        height = info.frame_height;
    }
    placed.picture_x = x - source_x;
    placed.picture_y = y - source_y;
    placed.left = std::max(x, placed.picture_x);
    placed.top = std::max(y, placed.picture_y);
    placed.right = std::min(x + width, placed.picture_x + slot.width);
    placed.bottom = std::min(y + height, placed.picture_y + slot.height);
    return placed.left < placed.right && placed.top < placed.bottom;
}

}  // namespace

int32_t PixelOverlap(const SpriteSlot& a, int64_t ax, int64_t ay, const SpriteSlot& b, int64_t bx, int64_t by,
                     int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    if (!HasPicture(&a) || !HasPicture(&b)) return 0;
    // Two opaque pictures: their rectangles meet, which is all the callers have already found.
    if (!a.has_key_pixels && !b.has_key_pixels) return 1;
    // Only points inside both pictures can hold two solid pixels.
    x0 = std::max({x0, ax, bx});
    y0 = std::max({y0, ay, by});
    x1 = std::min({x1, ax + a.width, bx + b.width});
    y1 = std::min({y1, ay + a.height, by + b.height});
    if (x1 <= x0 || y1 <= y0) return 0;
    // An opaque A is solid everywhere: only B's pixels decide. B's key is 0xFFFF when B is opaque, so the
    // white pixels of an opaque B count as empty against a keyed A.
    if (!a.has_key_pixels) return ScanInterleaved<false>(a, ax, ay, b, bx, by, x0, x1, y0, y1);
    return ScanInterleaved<true>(a, ax, ay, b, bx, by, x0, x1, y0, y1);
}

int32_t SpritesCollide(int32_t number_a, int32_t xa, int32_t ya, int32_t number_b, int32_t xb, int32_t yb) {
    const SpriteSlot* a = NumberedSlot(number_a);
    const SpriteSlot* b = NumberedSlot(number_b);
    if (!HasPicture(a) || !HasPicture(b)) return 0;
    const int64_t right = std::min(static_cast<int64_t>(xb) + b->width, static_cast<int64_t>(xa) + a->width);
    const int64_t left = std::max(xa, xb);
    if (right < left) return 0;
    const int64_t bottom = std::min(static_cast<int64_t>(yb) + b->height, static_cast<int64_t>(ya) + a->height);
    const int64_t top = std::max(ya, yb);
    if (bottom < top) return 0;
    return PixelOverlap(*a, xa, ya, *b, xb, yb, left, right, top, bottom);
}

int32_t AnimFramesCollide(int32_t number_a, int32_t frame_a, int32_t xa, int32_t ya, int32_t number_b, int32_t frame_b,
                          int32_t xb, int32_t yb) {
    const SpriteSlot* a = NumberedSlot(number_a);
    const SpriteSlot* b = NumberedSlot(number_b);
    if (!HasPicture(a) || !HasPicture(b)) return 0;
    PlacedFrame pa, pb;
    if (!PlaceFrame(*a, *NumberedInfo(number_a), frame_a, xa, ya, pa)) return 0;
    if (!PlaceFrame(*b, *NumberedInfo(number_b), frame_b, xb, yb, pb)) return 0;
    const int64_t right = std::min(pa.right, pb.right), left = std::max(pa.left, pb.left);
    if (right < left) return 0;
    const int64_t bottom = std::min(pa.bottom, pb.bottom), top = std::max(pa.top, pb.top);
    if (bottom < top) return 0;
    return PixelOverlap(*a, pa.picture_x, pa.picture_y, *b, pb.picture_x, pb.picture_y, left, right, top, bottom);
}
