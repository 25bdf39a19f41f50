// Pipeline-drawn pictures and polygons: vertex records, the list's capacity policy, fans drawn again by a
// second EndPolygon, frames drawn as quads covering what the blitter covers, pictures freed while bound.
#include "video/polygons.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <unistd.h>

#include "frame/finish.h"
#include "frame/startup.h"
#include "frame/system_calls.h"
#include "picture_maker.h"
#include "support/process_runner.h"
#include "video/transformed_blits.h"
#include "video_fixture.h"

namespace {

constexpr uint16_t kBackground = 0x0842;

std::set<std::pair<int, int>> Covered() {
    std::set<std::pair<int, int>> covered;
    for (int y = 0; y < g_back_buffer.height; ++y)
        for (int x = 0; x < g_back_buffer.width; ++x)
            if (g_back_buffer.colour_buffer[y * g_back_buffer.width + x] != kBackground) covered.emplace(x, y);
    return covered;
}

}  // namespace

class Polygons : public VideoTest {
protected:
    void TearDown() override {
        ReleasePolygonState();
        VideoTest::TearDown();
    }
};

TEST_F(Polygons, VertexRecordsColourAlphaAndTextureCoordinates) {
    BeginPolygon(-1);
    AddPolygonVertex(1, 2, 30, 40, 0xFF0000);
    g_video_context->alpha_magnitude = 0.5f;
    AddPolygonVertex(3, 4, 0, 0, 0x80FF01);
    AddPolygonVertex(5, 6, 0, 0, g_video_context->transparent_colour);
    ASSERT_EQ(Polygon().count, 3);
    const PolygonVertex& blue = Polygon().vertices[0];
    EXPECT_EQ(blue.x, 1.0f);
    EXPECT_EQ(blue.y, 2.0f);
    EXPECT_EQ(blue.u, 0.0f);  // no texture: no texture coordinates
    EXPECT_EQ(blue.v, 0.0f);
    EXPECT_EQ(blue.r, 0.0f);
    EXPECT_EQ(blue.g, 0.0f);
    EXPECT_EQ(blue.b, 1.0f);
    EXPECT_EQ(blue.a, 1.0f);
    const PolygonVertex& mixed = Polygon().vertices[1];
    EXPECT_EQ(mixed.r, 1.0f / 255.0f);
    EXPECT_EQ(mixed.g, 1.0f);
    EXPECT_EQ(mixed.b, 128.0f / 255.0f);
    EXPECT_EQ(mixed.a, 0.5f);
    EXPECT_EQ(Polygon().vertices[2].a, 0.0f);

    // A surface stored at 128 x 64 with a logical size of 100 x 50: u over the stored width, v from the
    // logical bottom over the stored height.
    CreateOffscreen(0, 30, 100, 50);
    BeginPolygon(30);
    EXPECT_EQ(Polygon().count, 0);
    AddPolygonVertex(0, 0, 64, 10, 0xFFFFFF);
    EXPECT_EQ(Polygon().vertices[0].u, 0.5f);
    EXPECT_EQ(Polygon().vertices[0].v, 40.0f / 64.0f);
}

TEST_F(Polygons, ListGrowsByTheCapacityPolicyAndKeepsItsVertices) {
    BeginPolygon(-1);
    EXPECT_EQ(Polygon().capacity, 512);
    const struct {
        int32_t vertices, capacity;
    } steps[] = {{511, 512}, {512, 640}, {639, 640}, {640, 768}, {1000, 1024}};
    int32_t added = 0;
    for (const auto& step : steps) {
        for (; added < step.vertices; ++added) AddPolygonVertex(added, -added, 0, 0, added);
        EXPECT_EQ(Polygon().capacity, step.capacity) << step.vertices;
    }
    for (int32_t i = 0; i < added; ++i) {
        ASSERT_EQ(Polygon().vertices[i].x, static_cast<float>(i));
        ASSERT_EQ(Polygon().vertices[i].y, static_cast<float>(-i));
    }
    // A new polygon starts empty but keeps the room.
    BeginPolygon(-1);
    EXPECT_EQ(Polygon().count, 0);
    EXPECT_EQ(Polygon().capacity, 1024);
}

TEST_F(Polygons, SecondEndPolygonDrawsTheWholeFanAgain) {
    Clear(kBackground);
    BeginPolygon(-1);
    // Counter-clockwise on the screen (y downwards), as the culling that SetViewport sets up keeps.
    AddPolygonVertex(10, 10, 0, 0, 0x0000FF);
    AddPolygonVertex(10, 50, 0, 0, 0x0000FF);
    AddPolygonVertex(50, 50, 0, 0, 0x0000FF);
    EndPolygon();
    const std::set<std::pair<int, int>> first = Covered();
    ASSERT_GT(first.size(), 600u);  // about half of 40 x 40
    for (const auto& [x, y] : first) {
        EXPECT_EQ(Pixel(x, y), 0xF800) << x << "," << y;  // flat red
        EXPECT_GE(y + 1, x) << x << "," << y;                // on the lower-left side of the diagonal
    }

    Clear(kBackground);
    AddPolygonVertex(50, 10, 0, 0, 0x0000FF);
    EndPolygon();
    const std::set<std::pair<int, int>> both = Covered();
    EXPECT_TRUE(std::includes(both.begin(), both.end(), first.begin(), first.end()));
    EXPECT_GT(both.size(), 2 * first.size() - 80);
    EXPECT_EQ(both.count({45, 15}), 1u);  // inside the second triangle
}

TEST_F(Polygons, TexturedPolygonShowsThePicture) {
    // Four 8 x 8 quadrants of different colours; the polygon maps the picture 1:1 onto (100, 100).
    const auto quadrants = [](int32_t x, int32_t y) {
        static const int32_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
        return colours[(y / 8) * 2 + x / 8];
    };
    MakePicture(5, 16, 16, quadrants);
    Clear(kBackground);
    BeginPolygon(5);
    AddPolygonVertex(100, 100, 0, 0, 0xFFFFFF);
    AddPolygonVertex(100, 116, 0, 16, 0xFFFFFF);
    AddPolygonVertex(116, 116, 16, 16, 0xFFFFFF);
    AddPolygonVertex(116, 100, 16, 0, 0xFFFFFF);
    EndPolygon();
    // Away from the quadrant borders each quadrant shows its colour.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{102, 102}, {113, 102}, {102, 113}, {113, 113}})
        EXPECT_EQ(Pixel(x, y), quadrants(x - 100, y - 100)) << x << "," << y;
}

TEST_F(Polygons, FrameAtAngleZeroCoversWhatTheBlitterCovers) {
    // A 3 x 2 strip of 16 x 10 frames with a transparent corner pixel in each frame. The pipeline samples
    // the texture with its own rounding (a texel row or column may repeat), so only the covered pixels,
    // transparent one included, are the blitter's.
    MakePicture(
        6, 48, 20, [](int32_t x, int32_t y) { return x % 16 == 0 && y % 10 == 0 ? kClearPixel : PositionPixel(x, y); },
        16, 10);
    for (int32_t frame : {0, 4}) {
        Clear(kBackground);
        BlitAnimFrame(6, frame, 100, 60);
        const std::set<std::pair<int, int>> blitted = Covered();
        ASSERT_EQ(blitted.size(), 16u * 10u - 1u);
        Clear(kBackground);
        RenderAnimFrameRotatedScaled(6, frame, 100, 60, 0.0f, 1.0f);
        EXPECT_EQ(Covered(), blitted) << frame;
    }
    EXPECT_EQ(Polygon().texture, 6);  // the frame's picture is left as the polygon texture
}

TEST_F(Polygons, StretchedFrameFillsItsRectangle) {
    MakePicture(7, 32, 16, PositionPixel, 16, 16);
    Clear(kBackground);
    RenderAnimFrameStretched(7, 1, 40, 30, 64, 32);
    const std::set<std::pair<int, int>> covered = Covered();
    ASSERT_FALSE(covered.empty());
    const auto [left, right] = std::minmax_element(covered.begin(), covered.end());
    int top = 1000, bottom = -1;
    for (const auto& p : covered) top = std::min(top, p.second), bottom = std::max(bottom, p.second);
    // The quad reaches 0.1 past the far edges: the w x h rectangle is covered whole, and the rasterizer's
    // edge rule may add the row or column that the extra 0.1 starts into, never more.
    EXPECT_EQ(left->first, 40);
    EXPECT_EQ(top, 30);
    EXPECT_GE(right->first, 40 + 63);
    EXPECT_LE(right->first, 40 + 64);
    EXPECT_GE(bottom, 30 + 31);
    EXPECT_LE(bottom, 30 + 32);
    for (int y = 30; y < 30 + 32; ++y)
        for (int x = 40; x < 40 + 64; ++x) ASSERT_EQ(covered.count({x, y}), 1u) << x << "," << y;
    EXPECT_EQ(Pixel(41, 31), PositionPixel(16, 0));  // frame 1 starts at column 16
}

TEST_F(Polygons, PicturesWithoutPixelsAndHostileFramesDrawNothingWrong) {
    MakePicture(8, 16, 16, PositionPixel, 8, 8);
    EmptySprite(8);  // the frame size is kept, the pixels are gone
    Clear(kBackground);
    RenderAnimFrameRotatedScaled(8, 0, 50, 50, 0.0f, 1.0f);
    RenderAnimFrameStretched(8, 0, 50, 50, 20, 20);
    RenderAnimFrameRotatedScaled(-5, 0, 50, 50, 0.0f, 1.0f);
    EXPECT_TRUE(Covered().empty());

    // Frames outside the strip wrap inside the picture; a non-finite angle or zoom draws nothing.
    MakePicture(9, 16, 16, PositionPixel, 8, 8);
    for (int32_t frame : {-1, 4, 1000000, INT32_MIN, INT32_MAX}) {
        RenderAnimFrameRotatedScaled(9, frame, 50, 50, 30.0f, 2.0f);
        RenderAnimFrameStretched(9, frame, 50, 50, 30, 30);
    }
    Clear(kBackground);
    RenderAnimFrameRotatedScaled(9, 0, 50, 50, std::numeric_limits<float>::infinity(), 1.0f);
    RenderAnimFrameRotatedScaled(9, 0, 50, 50, 0.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(Covered().empty());
}

TEST_F(Polygons, PictureFreedWhileBoundIsNotDrawn) {
    // The pixels of a bound picture are withdrawn from the pipeline when the picture is emptied: the polygon
    // is then drawn flat in its vertex colour, and nothing reads the freed pixels.
    MakePicture(10, 16, 16, PositionPixel);
    BeginPolygon(10);
    EmptySprite(10);
    AddPolygonVertex(100, 100, 0, 0, 0x0000FF);
    AddPolygonVertex(100, 116, 0, 16, 0x0000FF);
    AddPolygonVertex(116, 116, 16, 16, 0x0000FF);
    Clear(kBackground);
    EndPolygon();
    const std::set<std::pair<int, int>> covered = Covered();
    ASSERT_FALSE(covered.empty());
    for (const auto& [x, y] : covered) EXPECT_EQ(Pixel(x, y), 0xF800) << x << "," << y;
}

TEST(DrawingScratch, ShutdownFreesTheRotationScratchAndTheVertexList) {
    const ProcessResult result = RunInChild([] {
        System().exec_program = [](const char*, const char*) { return -1; };
        System().run_shell = [](const char*) { return 0; };
        RuntimeStartup("Test");
        MakePicture(1, 20, 20, PositionPixel);
        BlitSpriteRotated(1, 10, 10, 45.0f);
        BeginPolygon(1);
        AddPolygonVertex(0, 0, 0, 0, 0xFFFFFF);
        const bool used = RotationScratch().pixels != nullptr && Polygon().vertices != nullptr;
        ShutdownRuntime();
        const bool freed = RotationScratch().pixels == nullptr && RotationScratch().width == 0 &&
                           Polygon().vertices == nullptr && Polygon().count == 0 && Polygon().capacity == 0;
        printf("used=%d freed=%d\n", used, freed);
        fflush(stdout);
        _exit(0);
    });
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find("used=1 freed=1\n"), std::string::npos) << result.output;
}
