// Blend arithmetic, blend selection, rectangles, pixels and lines.
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "support/process_runner.h"
#include "video_fixture.h"

using Primitives = VideoTest;

TEST_F(Primitives, BlendAmountFromFactor) {
    struct Case {
        float factor;
        int16_t amount;
        float magnitude;
        PixelWriter writer;
    };
    const Case cases[] = {
        {0.0f, 0, 1.0f, WritePixelPlain},       {0.001f, 1, 0.001f, WritePixelAdditive},
        {-0.001f, -1, 0.001f, WritePixelMix},  {-0.5f, -127, 0.5f, WritePixelMix},
        {0.5f, 127, 0.5f, WritePixelAdditive}, {2.0f, 255, 1.0f, WritePixelAdditive},
        {-2.0f, -255, 1.0f, WritePixelMix},    {500.0f, 255, 1.0f, WritePixelAdditive},
        {1.0f, 255, 1.0f, WritePixelAdditive},
    };
    for (const Case& c : cases) {
        SetBlendAmount(c.factor);
        EXPECT_EQ(g_back_buffer.blend_amount, c.amount) << c.factor;
        EXPECT_EQ(g_back_buffer.pixel_writer, c.writer) << c.factor;
        EXPECT_FLOAT_EQ(g_video_context->alpha_magnitude, c.magnitude) << c.factor;
    }
}

TEST_F(Primitives, SetBlendClampsAndTakesSixteenBits) {
    SetBlend(1000);
    EXPECT_EQ(g_back_buffer.blend_amount, 255);
    SetBlend(-1000);
    EXPECT_EQ(g_back_buffer.blend_amount, -255);
    SetBlend(65536 + 5);  // reduced to 16 bits first: 5
    EXPECT_EQ(g_back_buffer.blend_amount, 5);
}

TEST_F(Primitives, WriterArithmetic) {
    struct Case {
        int16_t amount;
        uint16_t destination, source, expected;
    };
    const Case cases[] = {
        {-128, 0x0000, 0xFFFF, 0x7BEF},  // half of white onto black
        {255, 0xFFFF, 0xFFFF, 0xFFFF},   // saturation on every channel
        {255, 0xF800, 0xF800, 0xF800},   // red saturates without spilling into green
        {128, 0x0000, 0xFFFF, 0x7BEF},   // (s * 128) >> 8 per channel
        {128, 0x0821, 0x0821, 0x0821},   // one unit per channel: (unit * 128) >> 8 drops below the mask
        {-255, 0x0000, 0xFFFF, 0xF7DE},  // ((s * 255) >> 8) without the destination
        {-64, 0xFFFF, 0x0000, 0xBDF7},   // destination weighted 192/256, each channel rounded down
    };
    for (const Case& c : cases) {
        SetBlend(c.amount);
        uint16_t pixel = c.destination;
        g_back_buffer.pixel_writer(&pixel, c.source);
        EXPECT_EQ(pixel, c.expected) << "amount " << c.amount << " source " << std::hex << c.source;
    }
}

TEST_F(Primitives, FillRectangleSizesAndClipping) {
    struct Case {
        int32_t x, y, w, h;
        int32_t x0, y0, x1, y1;  // expected filled area, inclusive; x0 > x1 for none
    };
    const Case cases[] = {
        {10, 10, -3, 2, 8, 10, 10, 11},    // a negative width ends at x
        {10, 10, 3, -2, 10, 9, 12, 10},    // a negative height ends at y
        {-5, -5, 10, 7, 0, 0, 4, 1},       // partly left of and above the clip rectangle
        {315, 235, 20, 20, 315, 235, 319, 239},
        {320, 0, 5, 5, 1, 0, 0, -1},       // wholly outside
        {0, 0, 0, 10, 1, 0, 0, -1},        // no width
    };
    for (const Case& c : cases) {
        Clear(0);
        FillRectangle(c.x, c.y, c.w, c.h, 0xFFFFFF);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(Pixel(x, y), inside ? 0xFFFF : 0) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

TEST_F(Primitives, FillRectangleIsRelativeToTheViewportAndBlends) {
    Clear(0);
    SetViewport(100, 50, 20, 10);
    FillRectangle(-5, 5, 100, 100, 0x0000FF);  // red
    EXPECT_EQ(PixelsEqualTo(0xF800).size(), 20u * 5u);
    EXPECT_EQ(Pixel(100, 55), 0xF800);
    EXPECT_EQ(Pixel(119, 59), 0xF800);
    EXPECT_EQ(Pixel(120, 55), 0);
    SetViewport(0, 0, 0, 0);
    Clear(0);
    SetBlend(-128);
    FillRectangle(0, 0, 4, 4, -1);
    EXPECT_EQ(Pixel(3, 3), 0x7BEF);
    EXPECT_EQ(Pixel(4, 3), 0);
}

// Viewports reaching towards INT_MAX: drawing stays inside the buffer and covers only the visible part.
TEST_F(Primitives, FarOffViewportsKeepDrawingInsideTheBuffer) {
    struct Case {
        int32_t x, y, w, h;      // viewport
        int32_t fill_w, fill_h;  // rectangle at (0, 0)
        size_t filled;
    };
    const Case cases[] = {
        {10, 10, INT32_MAX, INT32_MAX, 400, 300, 310u * 230u},
        {INT32_MAX - 50, 0, 100, 100, 10, 10, 0u},
        {0, INT32_MAX - 5, 100, 100, 10, 10, 0u},
        {300, 230, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 20u * 10u},
    };
    for (const Case& c : cases) {
        Clear(0);
        SetViewport(c.x, c.y, c.w, c.h);
        FillRectangle(0, 0, c.fill_w, c.fill_h, 0xFFFFFF);
        EXPECT_EQ(PixelsEqualTo(0xFFFF).size(), c.filled) << c.x << "," << c.y;
    }
}

TEST_F(Primitives, PlotPixelTestsTheWholeBufferNotTheClipSize) {
    Clear(0);
    SetViewport(10, 10, 20, 20);
    PlotPixel(50, 5, 0x00FF00);  // beyond the clip width, inside the BackBuffer
    EXPECT_EQ(Pixel(60, 15), 0x07E0);
    PlotPixel(310, 0, 0x00FF00);  // beyond the BackBuffer: nothing
    PlotPixel(-11, 0, 0x00FF00);
    EXPECT_EQ(PixelsEqualTo(0x07E0).size(), 1u);
}

TEST_F(Primitives, LinesPlotTheBresenhamPoints) {
    using Points = std::vector<std::pair<int, int>>;
    struct Case {
        int x1, y1, x2, y2;
        Points points;  // in row order
    };
    const Case cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {3, 3, 3, 3, {{3, 3}}},
        {1, 1, 1, 4, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        {-2, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},  // points off the buffer are skipped
    };
    for (const Case& c : cases) {
        Clear(0);
        DrawLineSegment(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
        EXPECT_EQ(PixelsEqualTo(0xFFFF), c.points) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

// The pixels a line covers, by the step-by-step rule (every point of the segment visited), for comparison.
std::vector<std::pair<int, int>> ReferenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    std::set<std::pair<int, int>> points;  // ordered by row through (y, x) below
    auto plot = [&](int64_t x, int64_t y) {
        const int64_t column = x + g_back_buffer.clip_x, row = y + g_back_buffer.clip_y;
        if (column >= 0 && row >= 0 && column < g_back_buffer.width && row < g_back_buffer.height)
            points.emplace(static_cast<int>(row), static_cast<int>(column));
    };
    const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const int64_t sx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0), sy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    int64_t x = x1, y = y1;
    if (dy < dx) {
        for (int64_t i = 0, e = 2 * dy - dx; i <= dx; ++i) {
            plot(x, y);
            x += sx;
            if (e >= 1) {
                y += sy;
                e += 2 * dy - 2 * dx;
            } else {
                e += 2 * dy;
            }
        }
    } else {
        for (int64_t i = 0, e = 2 * dx - dy; i <= dy; ++i) {
            plot(x, y);
            if (e >= 1) {
                x += sx;
                e += 2 * dx - 2 * dy;
            } else {
                e += 2 * dx;
            }
            y += sy;
        }
    }
    std::vector<std::pair<int, int>> in_row_order;
    for (const auto& p : points) in_row_order.emplace_back(p.second, p.first);
    return in_row_order;
}

// Lines reaching far beyond the buffer draw exactly the pixels that visiting every point would, seen from
// any viewport origin.
TEST_F(Primitives, FarReachingLinesDrawTheSamePixelsAsEveryPointVisited) {
    std::mt19937 random(7);
    const int32_t spans[] = {40, 400, 5000, 300000};
    const int32_t origins[][2] = {{0, 0}, {100, 50}, {319, 239}};
    for (const auto& origin : origins) {
        SetViewport(origin[0], origin[1], 10, 10);
        for (int32_t span : spans) {
            std::uniform_int_distribution<int32_t> coordinate(-span, span);
            for (int i = 0; i < 150; ++i) {
                const int32_t x1 = coordinate(random) + 160, y1 = coordinate(random) + 120;
                const int32_t x2 = coordinate(random) + 160, y2 = coordinate(random) + 120;
                Clear(0);
                DrawLineSegment(x1, y1, x2, y2, 0xFFFFFF);
                ASSERT_EQ(PixelsEqualTo(0xFFFF), ReferenceLine(x1, y1, x2, y2))
                    << x1 << "," << y1 << " to " << x2 << "," << y2 << " from " << origin[0] << "," << origin[1];
            }
        }
    }
    // Lines across the whole coordinate range; a few of them are known by their pixels.
    SetViewport(0, 0, 0, 0);
    Clear(0);
    DrawLineSegment(INT32_MIN, 0, INT32_MAX, 0, 0xFFFFFF);
    EXPECT_EQ(PixelsEqualTo(0xFFFF).size(), 320u);
    Clear(0);
    DrawLineSegment(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0xFFFFFF);
    std::vector<std::pair<int, int>> diagonal;
    for (int i = 0; i < 240; ++i) diagonal.emplace_back(i, i);
    EXPECT_EQ(PixelsEqualTo(0xFFFF), diagonal);
    Clear(0);
    DrawLineSegment(-1000000000, 5, 1000000000, 6, 0xFFFFFF);  // the one step down comes just past x = 0
    std::vector<std::pair<int, int>> step = {{0, 5}};
    for (int x = 1; x < 320; ++x) step.emplace_back(x, 6);
    EXPECT_EQ(PixelsEqualTo(0xFFFF), step);
}

// Far-away end points cost no more than a line across the screen: many of them finish long before a walk
// over every point would (seconds per line) and the alarm that guards against such a hang.
TEST(LineSegments, FarAwayEndPointsNeverWalkTheWholeSegment) {
    const ProcessResult result = RunInChild([] {
        alarm(60);
        g_video_context = new RevuDIVavuduri();
        CreateBackBuffer(320, 240);
        SetViewport(0, 0, 0, 0);
        SetBlend(0);
        const int32_t far[] = {INT32_MIN, -1000000000, 1000000000, INT32_MAX};
        for (int round = 0; round < 50; ++round)
            for (int32_t a : far)
                for (int32_t b : far) {
                    DrawLineSegment(a, b, -(a / 2), b / 3 + 7, 0xFFFFFF);
                    DrawLineSegment(a, 100, b, 101, 0xFFFFFF);
                }
        puts("drawn");
    });
    EXPECT_EQ(result.signal, 0) << result.errors;
    EXPECT_EQ(result.output, "drawn\n") << result.errors;
}

