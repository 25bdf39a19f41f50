// Stretched, scaled and turned pictures: the stretch, the turn into the scratch slot, and their commands.
#include "video/transformed_blits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "video/back_buffer.h"
#include "video/blend_ops.h"
#include "video/primitives.h"
#include "video/sprite.h"
#include "video/video_context.h"

namespace {

SpriteSlot g_rotation_scratch;
int32_t g_rotation_capacity_side = 0;

// Corners of a stretch are kept within +-2^34. Beyond that a single source pixel already covers far more
// than any screen, and the source position (offset x picture width) stays inside 64 bits for every picture
// the store can hold (at most 2^27 pixels in a row).
constexpr int64_t kCornerLimit = int64_t{1} << 34;

int64_t ClampCorner(int64_t value) { return std::clamp(value, -kCornerLimit, kCornerLimit); }

// A finite float truncated toward zero and kept within the corner limit.
int64_t TruncateToCorner(float value) {
    if (value >= static_cast<float>(kCornerLimit)) return kCornerLimit;
    if (value <= -static_cast<float>(kCornerLimit)) return -kCornerLimit;
    return static_cast<int64_t>(value);
}

// Arithmetic shift of a 16.16 product down to whole pixels (GCC and Clang shift signed values arithmetically,
// as the fixed-point code of the pipeline relies on too).
inline int32_t WholePart(int32_t value) { return value >> 16; }

// The clipped destination of a stretch and the exact mapping back to the source: destination offset i
// (from the rectangle's left edge) reads source column (i x width) / dw, and likewise for rows. The column
// is stepped as a quotient and a remainder, so no product is formed per pixel and nothing is rounded.
struct StretchPlan {
    int64_t c0, c1, r0, r1;  // clipped destination offsets, half-open
    int64_t dw, dh;
    int64_t target_x, target_y;  // BackBuffer position of offset (c0, r0)
};

template <typename Store>
void StretchRows(const SpriteSlot& slot, const StretchPlan& plan, Store store) {
    BackBuffer& buffer = g_back_buffer;
    const int64_t columns = plan.c1 - plan.c0;
    const int64_t first_column = (plan.c0 * slot.width) / plan.dw;
    const int64_t first_remainder = (plan.c0 * slot.width) % plan.dw;
    const int64_t column_step = slot.width / plan.dw;
    const int64_t remainder_step = slot.width % plan.dw;
    int64_t source_row = (plan.r0 * slot.height) / plan.dh;
    int64_t row_remainder = (plan.r0 * slot.height) % plan.dh;
    const int64_t row_step = slot.height / plan.dh;
    const int64_t row_remainder_step = slot.height % plan.dh;
    uint16_t* target = buffer.colour_buffer + plan.target_y * buffer.width + plan.target_x;
    for (int64_t j = plan.r0; j < plan.r1; ++j, target += buffer.width) {
        const uint16_t* source = slot.pixels + source_row * slot.width;
        int64_t column = first_column;
        int64_t remainder = first_remainder;
        for (int64_t i = 0; i < columns; ++i) {
            store(target[i], source[column]);
            column += column_step;
            remainder += remainder_step;
            if (remainder >= plan.dw) {
                remainder -= plan.dw;
                ++column;
            }
        }
        source_row += row_step;
        row_remainder += row_remainder_step;
        if (row_remainder >= plan.dh) {
            row_remainder -= plan.dh;
            ++source_row;
        }
    }
}

// A picture that is wholly opaque (key565 0xFFFF) keeps its white pixels when turned only if the scratch
// uses a key that no pixel of it has. 0xFFFF is kept when the picture has no white pixel; otherwise the
// first value from 0xFFFE down that the picture does not use. A picture holding all 65536 values (at least
// 256 x 256 pixels of pure noise) has no free value and keeps 0xFFFF.
uint16_t KeyAbsentFrom(const SpriteSlot& slot) {
    const int64_t count = static_cast<int64_t>(slot.width) * slot.height;
    if (std::find(slot.pixels, slot.pixels + count, uint16_t{0xFFFF}) == slot.pixels + count) return 0xFFFF;
    static uint32_t seen[65536 / 32];
    memset(seen, 0, sizeof(seen));
    for (int64_t i = 0; i < count; ++i) seen[slot.pixels[i] >> 5] |= 1u << (slot.pixels[i] & 31);
    for (int32_t value = 0xFFFE; value >= 0; --value)
        if ((seen[value >> 5] & (1u << (value & 31))) == 0) return static_cast<uint16_t>(value);
    return 0xFFFF;
}

// Whether a 64-bit position can be handed to the 32-bit blitter; anything beyond is far off any screen.
bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

}  // namespace

int32_t FastSin(float degrees) {
    float d = degrees;
    if (!std::isfinite(d)) return 0;
    // Whole turns are taken off exactly. Subtracting 360 one turn at a time is exact for every float below
    // 2^27 in magnitude (360 is a multiple of their spacing), so this gives the same value as that loop for
    // all of them, and a single step for the larger ones, on which the loop would run for billions of steps
    // or, from 2^33 on, never end.
    if (d > 360.0f) {
        d = std::fmod(d, 360.0f);
        if (d == 0.0f) d = 360.0f;  // the loop stops at 360, not at 0
    } else if (d < 0.0f) {
        d = std::fmod(d, 360.0f);
        if (d < 0.0f) d += 360.0f;
    }
    if (d > 180.0f) d = 180.0f - d;
    const float x = d / 57.2957802f;
    const float ax = std::fabs(x);
    const float linear = x * 1.27323949f;
    const float quadratic = x * -0.405287951f;
    float y = linear + ax * quadratic;
    const float ay = std::fabs(y);
    const float squared = ay * y;
    const float correction = (squared - y) * 0.225f;
    y = y + correction;
    const float scaled = y * 65536.0f;
    return static_cast<int32_t>(scaled);  // truncation toward zero; |scaled| stays below 2^17
}

void StretchBlitWide(const SpriteSlot& slot, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    BackBuffer& buffer = g_back_buffer;
    if (slot.pixels == nullptr || slot.width <= 0 || slot.height <= 0 || buffer.colour_buffer == nullptr) return;
    x0 = ClampCorner(x0);
    y0 = ClampCorner(y0);
    x1 = ClampCorner(x1);
    y1 = ClampCorner(y1);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    StretchPlan plan;
    plan.dw = x1 - x0;
    plan.dh = y1 - y0;
    if (plan.dw == 0 || plan.dh == 0) return;
    plan.c0 = x0 < 0 ? -x0 : 0;
    plan.c1 = x1 > buffer.clip_width ? buffer.clip_width - x0 : plan.dw;
    plan.r0 = y0 < 0 ? -y0 : 0;
    plan.r1 = y1 > buffer.clip_height ? buffer.clip_height - y0 : plan.dh;
    if (plan.c1 - plan.c0 <= 0 || plan.r1 - plan.r0 <= 0) return;
    plan.target_x = x0 + plan.c0 + buffer.clip_x;
    plan.target_y = y0 + plan.r0 + buffer.clip_y;

    const uint16_t key = slot.key565;
    if (buffer.blend_amount == 0) {
        if (slot.has_key_pixels) {
            StretchRows(slot, plan, [key](uint16_t& d, uint16_t s) {
                if (s != key) d = s;
            });
        } else {
            StretchRows(slot, plan, [](uint16_t& d, uint16_t s) { d = s; });
        }
        return;
    }
    // With a blend the key is skipped even in a picture without transparent pixels (whose key is 0xFFFF).
    const PixelWriter writer = buffer.pixel_writer;
    if (writer == WritePixelMix) {
        const uint32_t k = static_cast<uint32_t>(-static_cast<int32_t>(buffer.blend_amount));
        StretchRows(slot, plan, [key, k](uint16_t& d, uint16_t s) {
            if (s != key) d = blend::Mix(d, s, k);
        });
    } else if (writer == WritePixelAdditive) {
        const uint32_t a = static_cast<uint32_t>(buffer.blend_amount);
        StretchRows(slot, plan, [key, a](uint16_t& d, uint16_t s) {
            if (s != key) d = blend::Add(d, s, a);
        });
    } else {
        StretchRows(slot, plan, [key, writer](uint16_t& d, uint16_t s) {
            if (s != key) writer(&d, s);
        });
    }
}

void StretchBlit(const SpriteSlot& slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    StretchBlitWide(slot, x0, y0, x1, y1);
}

bool RotateInto(const SpriteSlot& slot, float degrees, SpriteSlot& scratch, int32_t& capacity_side) {
    if (!std::isfinite(degrees)) return false;
    const bool has_picture = slot.pixels != nullptr && slot.width > 0 && slot.height > 0;
    const int64_t side64 = has_picture ? static_cast<int64_t>(std::max(slot.width, slot.height)) * 142 / 100 : 0;
    if (side64 == 0) {
        EmptySlot(scratch);
        capacity_side = 0;
        return false;
    }
    if (side64 > kMaxRotationSide) return false;
    const int32_t side = static_cast<int32_t>(side64);
    if (scratch.pixels == nullptr || capacity_side < side) {
        EmptySlot(scratch);
        capacity_side = 0;
        scratch.pixels = new (std::nothrow) uint16_t[static_cast<size_t>(side) * side];
        scratch.row_has_key = new (std::nothrow) uint8_t[side];
        if (scratch.pixels == nullptr || scratch.row_has_key == nullptr) {
            puts("Out of memory");
            EmptySlot(scratch);
            return false;
        }
        capacity_side = side;
    }
    scratch.width = side;
    scratch.height = side;
    const uint16_t key = slot.has_key_pixels ? slot.key565 : KeyAbsentFrom(slot);
    scratch.key565 = key;

    const int32_t sine = FastSin(degrees);
    const int32_t cosine = FastSin(degrees + 90.0f);
    const int32_t half = side / 2;
    const int32_t width = slot.width, height = slot.height;
    // |offset| <= 8192 and |sine|, |cosine| <= 65536: every product below fits 32 bits.
    uint8_t any_key = 0;
    for (int32_t j = 0; j < side; ++j) {
        const int32_t row_offset = j - half;
        const int32_t row_x = width / 2 - WholePart(row_offset * sine);
        const int32_t row_y = WholePart(row_offset * cosine) + height / 2;
        int32_t along_x = -half * cosine;  // (i - half) x cosine, stepped
        int32_t along_y = -half * sine;
        uint16_t* out = scratch.pixels + static_cast<size_t>(j) * side;
        uint8_t mark = 0;
        for (int32_t i = 0; i < side; ++i, along_x += cosine, along_y += sine) {
            const int32_t sx = WholePart(along_x) + row_x;
            const int32_t sy = WholePart(along_y) + row_y;
            uint16_t pixel = key;
            if (static_cast<uint32_t>(sx) < static_cast<uint32_t>(width) &&
                static_cast<uint32_t>(sy) < static_cast<uint32_t>(height))
                pixel = slot.pixels[static_cast<size_t>(sy) * width + sx];
            out[i] = pixel;
            mark |= pixel == key;
        }
        scratch.row_has_key[j] = mark;
        any_key |= mark;
    }
    scratch.has_key_pixels = any_key;
    return true;
}

void BlitSpriteStretched(int32_t number, int32_t x, int32_t y, int32_t w, int32_t h) {
    const SpriteSlot* slot = NumberedSlot(number);
    if (slot == nullptr) return;
    StretchBlitWide(*slot, x, y, static_cast<int64_t>(x) + w, static_cast<int64_t>(y) + h);
}

void BlitSpriteScaled(int32_t number, int32_t x, int32_t y, float sx, float sy) {
    const SpriteSlot* slot = NumberedSlot(number);
    if (slot == nullptr) return;
    const SpriteInfo& info = *NumberedInfo(number);
    const float w = static_cast<float>(info.logical_width);
    const float h = static_cast<float>(info.logical_height);
    const float scaled_w = w * sx;
    const float scaled_h = h * sy;
    const float left = static_cast<float>(x) + (scaled_w - w) * -0.5f;
    const float top = static_cast<float>(y) + (scaled_h - h) * -0.5f;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(scaled_w) || !std::isfinite(scaled_h)) return;
    const int64_t x0 = TruncateToCorner(left);
    const int64_t y0 = TruncateToCorner(top);
    StretchBlitWide(*slot, x0, y0, x0 + TruncateToCorner(scaled_w), y0 + TruncateToCorner(scaled_h));
}

void BlitSpriteRotated(int32_t number, int32_t x, int32_t y, float angle) {
    BlitSpriteRotatedScaled(number, x, y, angle, 1.0f);
}

void BlitSpriteRotatedScaled(int32_t number, int32_t x, int32_t y, float angle, float zoom) {
    const SpriteSlot* slot = NumberedSlot(number);
    if (slot == nullptr || !std::isfinite(zoom)) return;
    if (!RotateInto(*slot, angle, g_rotation_scratch, g_rotation_capacity_side)) return;
    const int64_t side = g_rotation_scratch.width;
    // The turned square is centred on the unturned picture (divisions truncate toward zero).
    if (zoom == 1.0f) {
        const int64_t left = x - (side - slot->width) / 2;
        const int64_t top = y - (side - slot->height) / 2;
        if (FitsInt32(left) && FitsInt32(top))
            BlitImage(g_rotation_scratch, static_cast<int32_t>(left), static_cast<int32_t>(top), 0, 0,
                      static_cast<int32_t>(side), static_cast<int32_t>(side));
        return;
    }
    const int64_t zoomed = TruncateToCorner(std::fabs(static_cast<float>(side) * zoom));
    const int64_t left = x - (zoomed - slot->width) / 2;
    const int64_t top = y - (zoomed - slot->height) / 2;
    StretchBlitWide(g_rotation_scratch, left, top, left + zoomed, top + zoomed);
}

const SpriteSlot& RotationScratch() { return g_rotation_scratch; }

void ReleaseRotationScratch() {
    EmptySlot(g_rotation_scratch);
    g_rotation_capacity_side = 0;
}
