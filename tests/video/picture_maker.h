// Numbered pictures made in memory for the drawing and collision tests: each pixel given as an RGB565 value,
// or kClearPixel for a transparent one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "video/decoded_image.h"
#include "video/sprite.h"
#include "video/video_context.h"

constexpr int32_t kClearPixel = -1;

// Picture `number` becomes w x h, pixel (x, y) = pixel_at(x, y); allocated and logical size w x h, frame size
// (fw, fh). Transparent pixels take the current transparent colour's RGB565 value as key.
template <typename PixelAt>
SpriteSlot& MakePicture(int32_t number, int32_t w, int32_t h, PixelAt pixel_at, int16_t fw = 0, int16_t fh = 0) {
    DecodedImage image;
    EXPECT_TRUE(SizeDecodedImage(image, w, h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t pixel = pixel_at(x, y);
            uint8_t* p = image.rgba + (static_cast<size_t>(y) * w + x) * 4;
            if (pixel == kClearPixel) continue;  // all zero: alpha 0
            p[0] = static_cast<uint8_t>((pixel >> 11) << 3);
            p[1] = static_cast<uint8_t>(((pixel >> 5) & 63) << 2);
            p[2] = static_cast<uint8_t>((pixel & 31) << 3);
            p[3] = 255;
        }
    SpriteSlot& slot = *NumberedSlot(number);
    ConvertToSprite(slot, image, g_video_context->transparent_colour);
    SpriteInfo& info = *NumberedInfo(number);
    info.alloc_width = info.logical_width = static_cast<int16_t>(w);
    info.alloc_height = info.logical_height = static_cast<int16_t>(h);
    info.frame_width = fw;
    info.frame_height = fh;
    return slot;
}

// A pixel value that tells the position: distinct for every (x, y) below 128 x 128, never a key in use.
inline int32_t PositionPixel(int32_t x, int32_t y) { return ((y & 127) << 7 | (x & 127)) + 1; }
