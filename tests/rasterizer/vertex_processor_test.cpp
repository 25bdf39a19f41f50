// The vertex processor on its own, with a rasterizer that records what reaches it: projection and the
// viewport mapping, clipping against the six planes, the area rule and culling, and the buffer limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rasterizer/rasterizer.h"

namespace {

struct Recorded {
    swr::TransformedVertex a, b, c;
};

class RecordingRasterizer : public swr::IRasterizer {
public:
    int32_t VaryingCount() const override { return 0; }
    void SetClipRect(int32_t, int32_t, int32_t, int32_t) override {}
    void DrawTriangle(const swr::TransformedVertex& a, const swr::TransformedVertex& b,
                      const swr::TransformedVertex& c) override {
        triangles.push_back({a, b, c});
    }
    void DrawLine(const swr::TransformedVertex& a, const swr::TransformedVertex& b) override {
        lines.push_back({a, b, b});
    }
    void DrawPoint(const swr::TransformedVertex& a) override { points.push_back({a, a, a}); }
    std::vector<Recorded> triangles, lines, points;
};

swr::InputVertex Vertex(double x, double y, double z = 0) {
    swr::InputVertex v{};
    v.x = static_cast<int32_t>(x * 65536);
    v.y = static_cast<int32_t>(y * 65536);
    v.z = static_cast<int32_t>(z * 65536);
    v.r = v.g = v.b = 65536;
    return v;
}

// Identity mvp, viewport 320 x 240: clip space is the screen directly.
class Processor : public ::testing::Test {
protected:
    Processor() : processor(&recorder) {
        processor.SetViewport(0, 0, 320, 240);
        processor.cull_mode = 0;
        processor.SelectVariant(false, false);
    }
    void Run(const std::vector<swr::InputVertex>& vertices, std::vector<int32_t> indices) {
        processor.attributes[0].base = reinterpret_cast<const uint8_t*>(vertices.data());
        processor.attributes[0].stride = sizeof(swr::InputVertex);
        processor.ProcessVertices(indices.data(), static_cast<int32_t>(indices.size()));
    }
    void RunTriangle(const swr::InputVertex& a, const swr::InputVertex& b, const swr::InputVertex& c) {
        Run({a, b, c}, {0, 1, 2});
    }
    RecordingRasterizer recorder;
    swr::VertexProcessor processor;
};

TEST_F(Processor, MapsTheCornersOfClipSpaceToTheViewport) {
    RunTriangle(Vertex(-1, 1), Vertex(1, -1), Vertex(-1, -1));
    ASSERT_EQ(recorder.triangles.size(), 1u);
    // (-1, 1) is the top-left pixel corner, (1, -1) the bottom-right one, in 28.4.
    const Recorded& t = recorder.triangles[0];
    bool saw_top_left = false, saw_bottom_right = false;
    for (const swr::TransformedVertex* v : {&t.a, &t.b, &t.c}) {
        saw_top_left |= v->x == 0 && v->y == 0;
        saw_bottom_right |= v->x == 320 * 16 && v->y == 240 * 16;
        EXPECT_EQ(v->w, 65536);
    }
    EXPECT_TRUE(saw_top_left);
    EXPECT_TRUE(saw_bottom_right);
}

TEST_F(Processor, ATriangleInsideTheVolumeIsDrawnUnclipped) {
    RunTriangle(Vertex(-0.5, 0.5, 0.25), Vertex(0.5, 0.5, -0.25), Vertex(0, -0.5, 0));
    ASSERT_EQ(recorder.triangles.size(), 1u);
    const Recorded& t = recorder.triangles[0];
    // Window depth = 0x1FFFFFFF + z * 0x1FFFFFFF; positions exactly the projected corners.
    const int32_t xs[3] = {t.a.x, t.b.x, t.c.x}, ys[3] = {t.a.y, t.b.y, t.c.y};
    int matched = 0;
    for (int i = 0; i < 3; ++i) {
        matched += xs[i] == 80 * 16 && ys[i] == 60 * 16;
        matched += xs[i] == 240 * 16 && ys[i] == 60 * 16;
        matched += xs[i] == 160 * 16 && ys[i] == 180 * 16;
    }
    EXPECT_EQ(matched, 3);
    EXPECT_EQ(processor.vertex_count, 0);  // flushed
}

// The corners of one triangle outside various planes: how many triangles come out, all inside the screen.
TEST_F(Processor, ClipsIntoAsManyTrianglesAsThePolygonNeeds) {
    const struct {
        const char* name;
        swr::InputVertex a, b, c;
        size_t triangles;
    } cases[] = {
        {"one corner right of x = w", Vertex(-0.5, -0.5), Vertex(2, 0), Vertex(-0.5, 0.5), 2},
        {"two corners right of x = w", Vertex(-0.5, 0), Vertex(2, -0.5), Vertex(2, 0.5), 1},
        {"all corners right of x = w", Vertex(1.5, 0), Vertex(2, -0.5), Vertex(2, 0.5), 0},
        {"one corner behind the far plane", Vertex(-0.5, -0.5, 0), Vertex(0.5, -0.5, 0), Vertex(0, 0.5, 3), 2},
        {"covering the whole screen", Vertex(-10, -10), Vertex(10, -10), Vertex(0, 10), 2},
        // Each side cuts one corner off the screen: a heptagon.
        {"cutting three corners off the screen", Vertex(-0.569, 2.125), Vertex(-1.556, -1.556), Vertex(2.125, -0.569), 5},
        // ... and depth rising across it through both depth planes: nine corners.
        {"cutting three corners and both depth planes", Vertex(-0.569, 2.125, 2), Vertex(-1.556, -1.556, -2),
         Vertex(2.125, -0.569, 0), 7},
    };
    for (const auto& c : cases) {
        recorder.triangles.clear();
        RunTriangle(c.a, c.b, c.c);
        EXPECT_EQ(recorder.triangles.size(), c.triangles) << c.name;
        // New corners lie on the screen's edges up to the precision of the 24-bit clip parameter.
        for (const Recorded& t : recorder.triangles)
            for (const swr::TransformedVertex* v : {&t.a, &t.b, &t.c}) {
                EXPECT_GE(v->x, -8) << c.name;
                EXPECT_LE(v->x, 320 * 16 + 8) << c.name;
                EXPECT_GE(v->y, -8) << c.name;
                EXPECT_LE(v->y, 240 * 16 + 8) << c.name;
            }
    }
}

TEST_F(Processor, EveryTriangleReachesTheRasterizerWithPositiveAreaUnlessCulled) {
    // On the screen (y down): a -> b -> c runs clockwise for `clockwise`, counter-clockwise for `counter`.
    const swr::InputVertex a = Vertex(-0.5, 0.5), b = Vertex(0.5, 0.5), c = Vertex(0, -0.5);
    const struct {
        int32_t cull_mode;
        size_t clockwise_drawn, counter_drawn;
    } cases[] = {{0, 1, 1}, {1, 1, 0}, {2, 0, 1}};
    for (const auto& k : cases) {
        processor.cull_mode = k.cull_mode;
        recorder.triangles.clear();
        RunTriangle(a, b, c);  // screen: (80,60) -> (240,60) -> (160,180): clockwise
        EXPECT_EQ(recorder.triangles.size(), k.clockwise_drawn) << k.cull_mode;
        const size_t before = recorder.triangles.size();
        RunTriangle(a, c, b);
        EXPECT_EQ(recorder.triangles.size() - before, k.counter_drawn) << k.cull_mode;
        for (const Recorded& t : recorder.triangles) {
            const int64_t area = (int64_t{t.c.y} - t.b.y) * (int64_t{t.a.x} - t.b.x) -
                                 (int64_t{t.a.y} - t.b.y) * (int64_t{t.c.x} - t.b.x);
            EXPECT_GT(area, 0);
        }
    }
}

TEST_F(Processor, ManyClippedTrianglesInOneCallStayWithinTheBuffers) {
    // 32 triangles per flush, each cut at three screen corners and both depth planes (nine-sided polygons).
    std::vector<swr::InputVertex> vertices;
    std::vector<int32_t> indices;
    for (int i = 0; i < 200; ++i) {
        vertices.push_back(Vertex(-0.569, 2.125, 2));
        vertices.push_back(Vertex(-1.556, -1.556, -2));
        vertices.push_back(Vertex(2.125, -0.569, 0));
        for (int k = 0; k < 3; ++k) indices.push_back(3 * i + k);
    }
    Run(vertices, indices);
    EXPECT_EQ(recorder.triangles.size(), 200u * 7);
}

TEST_F(Processor, LinesAndPointsAreClippedAndHandedOver) {
    processor.primitive_mode = swr::kLines;
    Run({Vertex(0, 0), Vertex(3, 0), Vertex(2, 2), Vertex(3, 3)}, {0, 1, 2, 3});
    ASSERT_EQ(recorder.lines.size(), 1u);  // the second line lies wholly outside
    EXPECT_EQ(recorder.lines[0].a.x, 160 * 16);
    EXPECT_NEAR(recorder.lines[0].b.x, 320 * 16, 2);
    processor.primitive_mode = swr::kPoints;
    Run({Vertex(0, 0), Vertex(3, 0), Vertex(0.5, 0.5)}, {0, 1, 2});
    ASSERT_EQ(recorder.points.size(), 2u);
    EXPECT_EQ(recorder.points[1].a.x, 240 * 16);
    EXPECT_EQ(recorder.points[1].a.y, 60 * 16);
}

}  // namespace
