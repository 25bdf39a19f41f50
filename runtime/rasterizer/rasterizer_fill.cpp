// The rasterizer's drawing: the eight fill variants (textured or not, coloured or not, depth-tested or not)
// as span and pixel routines chosen once per batch, the exact edge walk of DrawTriangle, and lines and points.
//
// Triangles cover the pixels whose integer position (x, y) lies inside them, with the left and top edges
// inclusive and the right and bottom edges exclusive: each edge starts a row at the ceiling of its exact
// position, kept as an integer, an integer step and an error term, so that adjacent triangles share no pixel
// and leave no gap. Depth and varyings are planes: constant steps per pixel and per row.
//
// Textures repeat: only the fraction of u and v counts, column = (width * frac(u)) >> 16 and row = height - 1 -
// ((height * frac(v)) >> 16), so v = 0 is the bottom row. Scaling by the full width and height (rather than by
// width - 1 and height - 1, which would never reach the last column and the top row) gives every texel its
// equal share of 0 .. 1, which the half-texel coordinates of the 2D layer rely on.
#include <algorithm>

#include "rasterizer/fixed_point.h"
#include "rasterizer/rasterizer.h"

namespace swr {

using fixed::ShiftRight;
using fixed::Wrap32;

namespace {

// Negative values (from rounding in the planes) count as 0. Relies on >> being arithmetic, so that the mask
// is all ones exactly for negative values.
inline uint32_t NotBelowZero(uint32_t value) {
    const int32_t v = static_cast<int32_t>(value);
    return static_cast<uint32_t>(v & ~(v >> 31));
}

// Per-vertex colour (16.16, 1.0 full) to RGB565.
inline uint16_t ColourOf(uint32_t r, uint32_t g, uint32_t b) {
    r = NotBelowZero(r);
    g = NotBelowZero(g);
    b = NotBelowZero(b);
    return static_cast<uint16_t>((((r * 255) >> 19) << 11) | (((g * 255) >> 18) << 5) | ((b * 255) >> 19));
}

// A texel's channels scaled by the colour.
inline uint16_t Modulate(uint32_t texel, uint32_t r, uint32_t g, uint32_t b) {
    r = NotBelowZero(r);
    g = NotBelowZero(g);
    b = NotBelowZero(b);
    const uint32_t red8 = (texel >> 11) << 3, green8 = ((texel >> 5) & 63) << 2, blue8 = (texel & 31) << 3;
    return static_cast<uint16_t>((((r * red8) >> 19) << 11) | (((g * green8) >> 18) << 5) | ((b * blue8) >> 19));
}

// Corners handed to DrawTriangle and DrawLine lie within +-2^24 in 28.4 (about a million pixels), as the
// vertex processor's projection keeps them; anything farther comes from a direct call and is not drawn, so
// that the 64-bit set-up arithmetic cannot overflow and no walk runs for billions of steps.
constexpr int32_t kCornerLimit = 1 << 24;
inline bool OutOfReach(const TransformedVertex& v) {
    return v.x > kCornerLimit || v.x < -kCornerLimit || v.y > kCornerLimit || v.y < -kCornerLimit;
}

// A 64-bit product that wraps instead of overflowing (only absurd inputs come near the limit).
inline int64_t MultiplyWrapping(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// The depth compared with the buffer: the integer part of the interpolated window depth.
inline int32_t DepthOf(uint32_t z) { return static_cast<int32_t>(ShiftRight(static_cast<int32_t>(z), 16)); }

int64_t FloorDivide(int64_t numerator, int64_t denominator) {  // denominator > 0
    int64_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --quotient;
    return quotient;
}

// One edge from `from` to `to` (to lower on the screen), walked a row at a time: x is the ceiling of the
// exact edge position on the current row, error the exact remainder. Nothing accumulates rounding.
struct EdgeWalk {
    int32_t x = 0;
    int32_t step = 0;
    int64_t error = 0, error_step = 0, denominator = 1;

    void Start(const TransformedVertex& from, const TransformedVertex& to, int32_t row) {
        const int64_t dx = static_cast<int64_t>(to.x) - from.x;
        const int64_t dy = static_cast<int64_t>(to.y) - from.y;
        denominator = 16 * dy;
        // ceil(N / D) = floor((N + D - 1) / D), N = x0 dy + (16 row - y0) dx: the edge's x on the row, in pixels.
        const int64_t numerator =
            static_cast<int64_t>(from.x) * dy + (16 * static_cast<int64_t>(row) - from.y) * dx + denominator - 1;
        const int64_t q = FloorDivide(numerator, denominator);
        x = static_cast<int32_t>(q);
        error = numerator - q * denominator;
        const int64_t s = FloorDivide(16 * dx, denominator);
        step = static_cast<int32_t>(s);
        error_step = 16 * dx - s * denominator;
    }
    // True when the error term wrapped and x took the extra step.
    bool Advance() {
        x += step;
        error += error_step;
        if (error >= denominator) {
            error -= denominator;
            ++x;
            return true;
        }
        return false;
    }
};

}  // namespace

RasterizerTemplateShaderBase::RasterizerTemplateShaderBase() : vertex_processor(this) { SelectVariant(false, false, false); }

void RasterizerTemplateShaderBase::SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    requested_clip_[0] = std::max<int64_t>(x, 0);
    requested_clip_[1] = std::max<int64_t>(y, 0);
    requested_clip_[2] = std::max<int64_t>(static_cast<int64_t>(x) + width, 0);
    requested_clip_[3] = std::max<int64_t>(static_cast<int64_t>(y) + height, 0);
    ClampClipToTarget();
}

// The clip rectangle never reaches past the target, whatever was asked for.
void RasterizerTemplateShaderBase::ClampClipToTarget() {
    clip_x0 = static_cast<int32_t>(std::min<int64_t>(requested_clip_[0], pitch_));
    clip_y0 = static_cast<int32_t>(std::min<int64_t>(requested_clip_[1], target_height_));
    clip_x1 = static_cast<int32_t>(std::min<int64_t>(requested_clip_[2], pitch_));
    clip_y1 = static_cast<int32_t>(std::min<int64_t>(requested_clip_[3], target_height_));
}

void RasterizerTemplateShaderBase::SetTarget(uint16_t* colour, int16_t* depth, int32_t pitch, int32_t height) {
    colour_ = colour;
    depth_ = depth;
    pitch_ = std::max(pitch, 0);
    target_height_ = std::max(height, 0);
    ClampClipToTarget();
}

void RasterizerTemplateShaderBase::SetTargetBuffers(uint16_t* colour, int16_t* depth) {
    colour_ = colour;
    depth_ = depth;
}

void RasterizerTemplateShaderBase::SetTexture(const uint16_t* texels, int32_t width, int32_t height) {
    texels_ = texels;
    texture_width_ = texels != nullptr ? width : 0;
    texture_height_ = texels != nullptr ? height : 0;
}

void RasterizerTemplateShaderBase::SetColorKey(uint16_t key, bool enabled) { key_ = enabled ? key : 0x10000u; }

void RasterizerTemplateShaderBase::SelectVariant(bool textured, bool colored, bool depth_test) {
    using Base = RasterizerTemplateShaderBase;
    static const SpanFill kSpans[8] = {
        &Base::FillSpan<false, false, false>, &Base::FillSpan<false, false, true>,
        &Base::FillSpan<false, true, false>,  &Base::FillSpan<false, true, true>,
        &Base::FillSpan<true, false, false>,  &Base::FillSpan<true, false, true>,
        &Base::FillSpan<true, true, false>,   &Base::FillSpan<true, true, true>,
    };
    static const PixelFill kPixels[8] = {
        &Base::FillPixel<false, false, false>, &Base::FillPixel<false, false, true>,
        &Base::FillPixel<false, true, false>,  &Base::FillPixel<false, true, true>,
        &Base::FillPixel<true, false, false>,  &Base::FillPixel<true, false, true>,
        &Base::FillPixel<true, true, false>,   &Base::FillPixel<true, true, true>,
    };
    const int variant = (textured ? 4 : 0) | (colored ? 2 : 0) | (depth_test ? 1 : 0);
    triangle_fill = kSpans[variant];
    line_fill = kPixels[variant];
    point_fill = kPixels[variant];
    varying_count = (textured ? 2 : 0) + (colored ? 3 : 0);
    textured_ = textured;
    vertex_processor.SelectVariant(textured, colored);
}

template <bool kTextured, bool kColored, bool kDepth>
void RasterizerTemplateShaderBase::FillSpan(const Span& span) {
    if (kTextured && span.perspective) {
        FillSpanPerspective<kColored, kDepth>(span);
        return;
    }
    const int64_t offset = static_cast<int64_t>(span.y) * pitch_ + span.x_start;
    uint16_t* pixel = colour_ + offset;
    int16_t* depth = depth_ + offset;
    const uint16_t* const pixel_end = pixel + (span.x_end - span.x_start);
    uint32_t z = span.value[0];
    const uint32_t dz = span.step[0];
    constexpr int kColour = kTextured ? 3 : 1;
    uint32_t u = 0, v = 0, du = 0, dv = 0, r = 0, g = 0, b = 0, dr = 0, dg = 0, db = 0;
    if (kTextured) {
        u = span.value[1], du = span.step[1];
        v = span.value[2], dv = span.step[2];
    }
    if (kColored) {
        r = span.value[kColour], dr = span.step[kColour];
        g = span.value[kColour + 1], dg = span.step[kColour + 1];
        b = span.value[kColour + 2], db = span.step[kColour + 2];
    }
    const uint16_t* texels = texels_;
    const uint32_t width = static_cast<uint32_t>(texture_width_);
    const uint32_t height = static_cast<uint32_t>(texture_height_), last_row = height - 1;
    const uint32_t key = key_;
    // Unrolled by 8: the loop's own counting and branching spread over eight pixels.
#pragma GCC unroll 8
    for (; pixel != pixel_end; ++pixel, ++depth) {
        uint32_t colour;
        bool keyed = false;
        if (kTextured) {
            const uint32_t column = (width * (u & 0xFFFF)) >> 16;
            const uint32_t row = last_row - ((height * (v & 0xFFFF)) >> 16);
            colour = texels[row * width + column];
            keyed = colour == key;  // the texel itself, before any colour scales it
            u += du;
            v += dv;
        } else {
            colour = 0xFFFF;
        }
        if (kColored) {
            colour = kTextured ? Modulate(colour, r, g, b) : ColourOf(r, g, b);
            r += dr;
            g += dg;
            b += db;
        }
        const int32_t d = DepthOf(z);
        z += dz;
        if (keyed) continue;
        if (kDepth) {
            if (d > *depth) continue;
            // The buffer holds 16 bits; a depth beyond them (only from an absurd depth range) wraps.
            *depth = static_cast<int16_t>(d);
        }
        *pixel = static_cast<uint16_t>(colour);
    }
}

// Perspective mode: u/w, v/w and 1/w are planes; the true u and v are found at the ends of segments of 16
// pixels and interpolated linearly inside each (the last, shorter segment by the reciprocal of its length).
template <bool kColored, bool kDepth>
void RasterizerTemplateShaderBase::FillSpanPerspective(const Span& span) {
    const int64_t offset = static_cast<int64_t>(span.y) * pitch_ + span.x_start;
    uint16_t* pixel = colour_ + offset;
    int16_t* depth = depth_ + offset;
    uint32_t z = span.value[0];
    const uint32_t dz = span.step[0];
    uint32_t r = 0, g = 0, b = 0, dr = 0, dg = 0, db = 0;
    if (kColored) {
        r = span.value[3], dr = span.step[3];
        g = span.value[4], dg = span.step[4];
        b = span.value[5], db = span.step[5];
    }
    const uint16_t* texels = texels_;
    const uint32_t width = static_cast<uint32_t>(texture_width_);
    const uint32_t height = static_cast<uint32_t>(texture_height_), last_row = height - 1;
    const uint32_t key = key_;
    int64_t uq = span.persp_value[0], vq = span.persp_value[1], q = span.persp_value[2];
    auto true_value = [](int64_t over_w, int64_t inverse_w) -> uint32_t {
        if (inverse_w <= 0) return 0;
        return static_cast<uint32_t>(MultiplyWrapping(over_w, fixed::kOne) / inverse_w);
    };
    uint32_t u = true_value(uq, q), v = true_value(vq, q);
    int32_t remaining = span.x_end - span.x_start;
    while (remaining > 0) {
        const int32_t length = remaining < 16 ? remaining : 16;
        uq += span.persp_step[0] * length;
        vq += span.persp_step[1] * length;
        q += span.persp_step[2] * length;
        const uint32_t u_end = true_value(uq, q), v_end = true_value(vq, q);
        uint32_t du, dv;
        if (length == 16) {
            du = static_cast<uint32_t>(ShiftRight(static_cast<int32_t>(u_end - u), 4));
            dv = static_cast<uint32_t>(ShiftRight(static_cast<int32_t>(v_end - v), 4));
        } else {
            const int64_t inverse_length = FixedReciprocal(length * fixed::kOne);
            du = static_cast<uint32_t>(ShiftRight(static_cast<int32_t>(u_end - u) * inverse_length, 16));
            dv = static_cast<uint32_t>(ShiftRight(static_cast<int32_t>(v_end - v) * inverse_length, 16));
        }
#pragma GCC unroll 8
        for (int32_t i = 0; i < length; ++i, ++pixel, ++depth) {
            uint32_t colour = texels[(last_row - ((height * (v & 0xFFFF)) >> 16)) * width + ((width * (u & 0xFFFF)) >> 16)];
            const bool keyed = colour == key;
            u += du;
            v += dv;
            if (kColored) {
                colour = Modulate(colour, r, g, b);
                r += dr;
                g += dg;
                b += db;
            }
            const int32_t d = DepthOf(z);
            z += dz;
            if (keyed) continue;
            if (kDepth) {
                if (d > *depth) continue;
                *depth = static_cast<int16_t>(d);
            }
            *pixel = static_cast<uint16_t>(colour);
        }
        u = u_end;
        v = v_end;
        remaining -= length;
    }
}

template <bool kTextured, bool kColored, bool kDepth>
void RasterizerTemplateShaderBase::FillPixel(int32_t x, int32_t y, const int32_t* values) {
    const int64_t offset = static_cast<int64_t>(y) * pitch_ + x;
    uint32_t colour = 0xFFFF;
    constexpr int kColour = kTextured ? 3 : 1;
    if (kTextured) {
        const uint32_t width = static_cast<uint32_t>(texture_width_), height = static_cast<uint32_t>(texture_height_);
        const uint32_t column = (width * (static_cast<uint32_t>(values[1]) & 0xFFFF)) >> 16;
        const uint32_t row = height - 1 - ((height * (static_cast<uint32_t>(values[2]) & 0xFFFF)) >> 16);
        colour = texels_[row * width + column];
        if (colour == key_) return;
    }
    if (kColored) {
        const uint32_t r = static_cast<uint32_t>(values[kColour]), g = static_cast<uint32_t>(values[kColour + 1]),
                       b = static_cast<uint32_t>(values[kColour + 2]);
        colour = kTextured ? Modulate(colour, r, g, b) : ColourOf(r, g, b);
    }
    if (kDepth) {
        const int32_t d = DepthOf(static_cast<uint32_t>(values[0]));
        if (d > depth_[offset]) return;
        depth_[offset] = static_cast<int16_t>(d);
    }
    colour_[offset] = static_cast<uint16_t>(colour);
}

void RasterizerTemplateShaderBase::DrawPoint(const TransformedVertex& a) {
    if (!CanDraw() || point_fill == nullptr) return;
    const int32_t x = static_cast<int32_t>(ShiftRight(a.x, 4)), y = static_cast<int32_t>(ShiftRight(a.y, 4));
    if (x < clip_x0 || x >= clip_x1 || y < clip_y0 || y >= clip_y1) return;
    int32_t values[7] = {a.z};
    for (int i = 0; i < varying_count; ++i) values[1 + i] = a.varyings[i];
    (this->*point_fill)(x, y, values);
}

// Steps along the major axis one pixel at a time, the minor axis by an integer slope and an error term;
// plots every pixel after the first up to and including the end, each clipped like a point. Depth and
// varyings move by an equal share of their difference at every step.
void RasterizerTemplateShaderBase::DrawLine(const TransformedVertex& a, const TransformedVertex& b) {
    if (!CanDraw() || line_fill == nullptr || OutOfReach(a) || OutOfReach(b)) return;
    const int32_t x0 = static_cast<int32_t>(ShiftRight(a.x, 4)), y0 = static_cast<int32_t>(ShiftRight(a.y, 4));
    const int32_t x1 = static_cast<int32_t>(ShiftRight(b.x, 4)), y1 = static_cast<int32_t>(ShiftRight(b.y, 4));
    if (x0 == x1 && y0 == y1) return;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t major = x_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const int64_t minor_delta = x_major ? dy : dx;
    const int32_t major_sign = (x_major ? dx : dy) < 0 ? -1 : 1;
    const int32_t minor_sign = minor_delta < 0 ? -1 : 1;
    const int64_t minor_abs = minor_delta < 0 ? -minor_delta : minor_delta;
    const int count = 1 + varying_count;
    int64_t start[7], delta[7];
    start[0] = a.z;
    delta[0] = static_cast<int64_t>(b.z) - a.z;
    for (int i = 0; i < varying_count; ++i) {
        start[1 + i] = a.varyings[i];
        delta[1 + i] = static_cast<int64_t>(b.varyings[i]) - a.varyings[i];
    }
    int64_t major_pos = x_major ? x0 : y0, minor_pos = x_major ? y0 : x0;
    int64_t error = major / 2;  // the minor axis steps when the exact line passes the pixel's middle
    // Pixels beyond the clip rectangle are not plotted; the walk stops once it cannot come back inside.
    for (int64_t i = 1; i <= major; ++i) {
        major_pos += major_sign;
        error += minor_abs;
        while (error >= major) {
            error -= major;
            minor_pos += minor_sign;
        }
        const int64_t x = x_major ? major_pos : minor_pos, y = x_major ? minor_pos : major_pos;
        if (x < clip_x0 || x >= clip_x1 || y < clip_y0 || y >= clip_y1) {
            const bool leaving = x_major ? (major_sign > 0 ? x >= clip_x1 : x < clip_x0)
                                         : (major_sign > 0 ? y >= clip_y1 : y < clip_y0);
            if (leaving) break;
            continue;
        }
        int32_t values[7];
        for (int k = 0; k < count; ++k) values[k] = Wrap32(start[k] + delta[k] * i / major);
        (this->*line_fill)(static_cast<int32_t>(x), static_cast<int32_t>(y), values);
    }
}

void RasterizerSubdivAffine::DrawTriangle(const TransformedVertex& a, const TransformedVertex& b,
                                          const TransformedVertex& c) {
    if (!CanDraw() || triangle_fill == nullptr || OutOfReach(a) || OutOfReach(b) || OutOfReach(c)) return;
    if (textured_ && (texels_ == nullptr || texture_width_ <= 0 || texture_height_ <= 0)) return;
    // 1. Bounding box against the clip rectangle.
    const int32_t min_x = std::min({a.x, b.x, c.x}), max_x = std::max({a.x, b.x, c.x});
    const int32_t min_y = std::min({a.y, b.y, c.y}), max_y = std::max({a.y, b.y, c.y});
    if (ShiftRight(min_x, 4) >= clip_x1 || ShiftRight(min_y, 4) >= clip_y1 || ShiftRight(max_x, 4) < clip_x0 ||
        ShiftRight(max_y, 4) < clip_y0)
        return;
    // 2. Twice the signed area in 28.4 units; below 16 (1/16 pixel) nothing is drawn.
    const int64_t area = (static_cast<int64_t>(c.y) - b.y) * (static_cast<int64_t>(a.x) - b.x) -
                         (static_cast<int64_t>(a.y) - b.y) * (static_cast<int64_t>(c.x) - b.x);
    if (area < 16) return;

    // Planes of depth and varyings: steps per pixel across (gx) and down (gy), from corner b.
    const int count = 1 + varying_count;
    int32_t gx[7], gy[7];
    uint32_t base[7];
    for (int k = 0; k < count; ++k) {
        const int64_t va = k == 0 ? a.z : a.varyings[k - 1];
        const int64_t vb = k == 0 ? b.z : b.varyings[k - 1];
        const int64_t vc = k == 0 ? c.z : c.varyings[k - 1];
        const int64_t num_x = (va - vb) * (static_cast<int64_t>(c.y) - b.y) - (vc - vb) * (static_cast<int64_t>(a.y) - b.y);
        const int64_t num_y = (vc - vb) * (static_cast<int64_t>(a.x) - b.x) - (va - vb) * (static_cast<int64_t>(c.x) - b.x);
        gx[k] = Wrap32(num_x * 16 / area);
        gy[k] = Wrap32(num_y * 16 / area);
        base[k] = static_cast<uint32_t>(vb);
    }
    // The plane's value at pixel (x, row), measured from corner b (28.4 offsets, hence the shift by 4).
    auto plane_value = [&](int k, int32_t x, int32_t row) {
        const int64_t offset = ShiftRight(static_cast<int64_t>(gx[k]) * (16 * static_cast<int64_t>(x) - b.x) +
                                              static_cast<int64_t>(gy[k]) * (16 * static_cast<int64_t>(row) - b.y),
                                          4);
        return base[k] + static_cast<uint32_t>(offset);
    };

    // 3. Top, middle, bottom by y; which side the middle corner lies on.
    const TransformedVertex* top = &a;
    const TransformedVertex* middle = &b;
    const TransformedVertex* bottom = &c;
    if (middle->y < top->y) std::swap(middle, top);
    if (bottom->y < middle->y) std::swap(bottom, middle);
    if (middle->y < top->y) std::swap(middle, top);
    const int64_t side = (static_cast<int64_t>(middle->x) - top->x) * (static_cast<int64_t>(bottom->y) - top->y) -
                         (static_cast<int64_t>(middle->y) - top->y) * (static_cast<int64_t>(bottom->x) - top->x);
    const bool middle_on_left = side < 0;

    // 4. Rows: ceil(y / 16) of each corner, kept inside the clip rectangle.
    const int32_t row_top = static_cast<int32_t>(ShiftRight(static_cast<int64_t>(top->y) + 15, 4));
    const int32_t row_middle = static_cast<int32_t>(ShiftRight(static_cast<int64_t>(middle->y) + 15, 4));
    const int32_t row_bottom = static_cast<int32_t>(ShiftRight(static_cast<int64_t>(bottom->y) + 15, 4));
    const int32_t first_row = std::max(row_top, clip_y0);
    const int32_t last_row = std::min(row_bottom, clip_y1);  // exclusive
    if (first_row >= last_row) return;

    EdgeWalk long_edge, short_edge;
    long_edge.Start(*top, *bottom, first_row);
    Span span;
    span.perspective = textured_ && perspective_correct && area >= perspective_min_area;
    // Perspective planes u/w, v/w, 1/w with 24 fraction bits (1/w from the reciprocal, shifted up by 8).
    int64_t persp_gx[3] = {0, 0, 0}, persp_gy[3] = {0, 0, 0}, persp_base[3] = {0, 0, 0};
    if (span.perspective) {
        const TransformedVertex* corner[3] = {&a, &b, &c};
        int64_t value[3][3];
        for (int i = 0; i < 3; ++i) {
            const int64_t inverse_w = FixedReciprocal(corner[i]->w);
            value[i][0] = ShiftRight(MultiplyWrapping(corner[i]->varyings[0], inverse_w), 8);
            value[i][1] = ShiftRight(MultiplyWrapping(corner[i]->varyings[1], inverse_w), 8);
            value[i][2] = inverse_w * 256;
        }
        for (int k = 0; k < 3; ++k) {
            const int64_t va = value[0][k], vb = value[1][k], vc = value[2][k];
            const int64_t num_x = MultiplyWrapping(va - vb, static_cast<int64_t>(c.y) - b.y) -
                                  MultiplyWrapping(vc - vb, static_cast<int64_t>(a.y) - b.y);
            const int64_t num_y = MultiplyWrapping(vc - vb, static_cast<int64_t>(a.x) - b.x) -
                                  MultiplyWrapping(va - vb, static_cast<int64_t>(c.x) - b.x);
            persp_gx[k] = MultiplyWrapping(num_x, 16) / area;
            persp_gy[k] = MultiplyWrapping(num_y, 16) / area;
            persp_base[k] = vb;
        }
    }
    uint32_t left_value[7], row_step[7];

    // Walks rows [row, end) between the two edges; the left edge carries the plane values.
    auto walk = [&](EdgeWalk& left, EdgeWalk& right, int32_t row, int32_t end) {
        for (int k = 0; k < count; ++k) {
            left_value[k] = plane_value(k, left.x, row);
            row_step[k] = static_cast<uint32_t>(gy[k]) + static_cast<uint32_t>(gx[k]) * static_cast<uint32_t>(left.step);
        }
        for (; row < end; ++row) {
            const int32_t x_start = std::max(left.x, clip_x0);
            const int32_t x_end = std::min(right.x, clip_x1);
            if (x_start < x_end) {
                span.y = row;
                span.x_start = x_start;
                span.x_end = x_end;
                const uint32_t skipped = static_cast<uint32_t>(x_start - left.x);
                for (int k = 0; k < count; ++k) {
                    span.value[k] = left_value[k] + static_cast<uint32_t>(gx[k]) * skipped;
                    span.step[k] = static_cast<uint32_t>(gx[k]);
                }
                if (span.perspective) {
                    for (int k = 0; k < 3; ++k) {
                        span.persp_value[k] =
                            persp_base[k] +
                            ShiftRight(MultiplyWrapping(persp_gx[k], 16 * static_cast<int64_t>(x_start) - b.x) +
                                           MultiplyWrapping(persp_gy[k], 16 * static_cast<int64_t>(row) - b.y),
                                       4);
                        span.persp_step[k] = persp_gx[k];
                    }
                }
                (this->*triangle_fill)(span);
            }
            const bool extra = left.Advance();
            for (int k = 0; k < count; ++k) left_value[k] += row_step[k] + (extra ? static_cast<uint32_t>(gx[k]) : 0u);
            right.Advance();
        }
    };

    // Upper part: from the top corner to the middle one.
    const int32_t upper_end = std::min(row_middle, last_row);
    if (first_row < upper_end) {
        short_edge.Start(*top, *middle, first_row);
        if (middle_on_left) walk(short_edge, long_edge, first_row, upper_end);
        else walk(long_edge, short_edge, first_row, upper_end);
    }
    // Lower part: from the middle corner to the bottom one.
    const int32_t lower_start = std::max(row_middle, first_row);
    if (lower_start < last_row) {
        short_edge.Start(*middle, *bottom, lower_start);
        if (middle_on_left) walk(short_edge, long_edge, lower_start, last_row);
        else walk(long_edge, short_edge, lower_start, last_row);
    }
}

}  // namespace swr
