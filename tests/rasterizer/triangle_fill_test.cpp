// DrawTriangle's coverage to the pixel: the ceiling rule on every edge against an independent point-in-polygon
// reference, adjacent triangles that neither overlap nor leave gaps, and clipping to the clip rectangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pipeline_fixture.h"
#include "rasterizer/rasterizer.h"

namespace {

struct Point {
    int64_t x, y;  // 28.4
};

// Pixel (px, py) samples the point (16 px, 16 py). It is covered by a convex polygon when the point lies in
// the polygon's rows [top, bottom) and, on every slanted edge, on or right of a left edge and strictly left
// of a right edge. Exact integer tests on the edge lines, unrelated to the rasterizer's edge walk.
bool Covers(const std::vector<Point>& polygon, int px, int py) {
    const int64_t sx = 16 * int64_t{px}, sy = 16 * int64_t{py};
    int64_t top = polygon[0].y, bottom = polygon[0].y, cx = 0, cy = 0;
    for (const Point& p : polygon) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        cx += p.x;
        cy += p.y;
    }
    if (sy < top || sy >= bottom) return false;
    const int64_t n = static_cast<int64_t>(polygon.size());
    for (size_t i = 0; i < polygon.size(); ++i) {
        Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        const int64_t dx = b.x - a.x, dy = b.y - a.y;
        // Side of the polygon's centroid (scaled by n) decides whether this is a left or a right edge.
        const bool left_edge = (cx - n * a.x) * dy - (cy - n * a.y) * dx > 0;
        const int64_t side = (sx - a.x) * dy - (sy - a.y) * dx;  // > 0: sample right of the edge line
        if (left_edge ? side < 0 : side >= 0) return false;
    }
    return true;
}

class TriangleFill : public PipelineTarget {
protected:
    void Draw(const Point& a, const Point& b, const Point& c) {
        swr::RasterizerSubdivAffine& r = PipelineRasterizer();
        r.SelectVariant(false, false, false);
        // DrawTriangle takes corners of positive area; the vertex processor orders them so.
        const int64_t area = (c.y - b.y) * (a.x - b.x) - (a.y - b.y) * (c.x - b.x);
        const swr::TransformedVertex va = ScreenVertex(a.x, a.y), vb = ScreenVertex(b.x, b.y), vc = ScreenVertex(c.x, c.y);
        if (area > 0) r.DrawTriangle(va, vb, vc);
        else r.DrawTriangle(vc, vb, va);
    }
};

TEST_F(TriangleFill, CoversExactlyThePixelsTheCeilingRuleGives) {
    uint32_t state = 7;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int64_t>((state >> 8) % static_cast<uint32_t>(range));
    };
    int drawn = 0;
    for (int round = 0; round < 400; ++round) {
        // Corners anywhere around the target, some on whole pixels (to hit edges exactly), some not.
        const bool whole = round % 3 == 0;
        Point p[3];
        for (Point& q : p) {
            q.x = next(80 * 16) - 8 * 16;
            q.y = next(64 * 16) - 8 * 16;
            if (whole) q.x &= ~int64_t{15}, q.y &= ~int64_t{15};
        }
        if (round % 7 == 0) p[1].y = p[0].y;  // a horizontal edge
        const int64_t area = (p[2].y - p[1].y) * (p[0].x - p[1].x) - (p[0].y - p[1].y) * (p[2].x - p[1].x);
        if (area > -16 && area < 16) continue;
        Clear();
        Draw(p[0], p[1], p[2]);
        const std::vector<Point> polygon = {p[0], p[1], p[2]};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                ASSERT_EQ(Pixel(x, y) == 0xFFFF, Covers(polygon, x, y))
                    << "round " << round << " pixel " << x << "," << y << " corners (" << p[0].x << "," << p[0].y
                    << ") (" << p[1].x << "," << p[1].y << ") (" << p[2].x << "," << p[2].y << ")";
        ++drawn;
    }
    EXPECT_GT(drawn, 300);
}

TEST_F(TriangleFill, TinyTrianglesBelowOneSixteenthOfAPixelAreDropped) {
    Draw({160, 160}, {164, 160}, {160, 163});  // twice the area 12 < 16
    EXPECT_EQ(CountPixels(0xFFFF), 0);
    Draw({160, 160}, {176, 160}, {160, 176});  // one pixel's worth covers the pixel at (10, 10)
    EXPECT_EQ(CountPixels(0xFFFF), 1);
    EXPECT_EQ(Pixel(10, 10), 0xFFFF);
}

// Fans around a centre and strips of triangles, drawn one triangle at a time: every pixel of the whole
// polygon is written exactly once.
TEST_F(TriangleFill, AdjacentTrianglesShareNoPixelAndLeaveNoGap) {
    const struct {
        const char* name;
        std::vector<Point> outline;  // convex, in order
        bool fan;                    // fan from an inner centre, else a strip across the outline
    } meshes[] = {
        {"octagon fan, whole pixels", {{160, 32}, {480, 32}, {704, 256}, {704, 512}, {480, 736}, {160, 736}, {16, 512}, {16, 256}}, true},
        {"octagon fan, fractions", {{163, 37}, {479, 41}, {701, 250}, {707, 517}, {483, 733}, {157, 739}, {19, 511}, {13, 253}}, true},
        {"quad strip", {{32, 48}, {900, 40}, {980, 700}, {24, 640}}, false},
    };
    for (const auto& mesh : meshes) {
        std::vector<int> writes(static_cast<size_t>(width_ * height_), 0);
        std::vector<std::vector<Point>> triangles;
        const std::vector<Point>& o = mesh.outline;
        if (mesh.fan) {
            const Point centre = {347, 389};
            for (size_t i = 0; i < o.size(); ++i) triangles.push_back({centre, o[i], o[(i + 1) % o.size()]});
        } else {
            // Split the quad along the diagonal and each half again through an inner point of the diagonal.
            const Point m = {(o[0].x + o[2].x) / 2, (o[0].y + o[2].y) / 2};
            triangles = {{o[0], o[1], m}, {m, o[1], o[2]}, {o[0], m, o[3]}, {m, o[2], o[3]}};
        }
        for (const auto& t : triangles) {
            Clear();
            Draw(t[0], t[1], t[2]);
            for (int i = 0; i < width_ * height_; ++i) writes[i] += colour()[i] == 0xFFFF;
        }
        int covered = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int expected = Covers(o, x, y) ? 1 : 0;
                covered += expected;
                ASSERT_EQ(writes[y * width_ + x], expected) << mesh.name << " pixel " << x << "," << y;
            }
        EXPECT_GT(covered, 500) << mesh.name;
    }
}

TEST_F(TriangleFill, StaysInsideTheClipRectangle) {
    PipelineRasterizer().SetClipRect(10, 5, 20, 30);
    Draw({-800, -800}, {3000, -800}, {-800, 3000});
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            ASSERT_EQ(Pixel(x, y) == 0xFFFF, x >= 10 && x < 30 && y >= 5 && y < 35) << x << "," << y;
    // A rectangle reaching past the target is cut at its edges.
    Clear();
    PipelineRasterizer().SetClipRect(50, 40, 1000, 1000);
    Draw({-800, -800}, {30000, -800}, {-800, 30000});
    EXPECT_EQ(CountPixels(0xFFFF), (64 - 50) * (48 - 40));
}

}  // namespace
