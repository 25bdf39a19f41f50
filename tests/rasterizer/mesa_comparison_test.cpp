// Flat triangles drawn by our pipeline and by Mesa's software renderer (OSMesa on softpipe) at test time:
// every pixel whose sample point lies inside or outside a triangle by a clear margin must agree. Pixels on
// or next to an edge may differ where the two fill conventions differ; they are counted and reported.
//
// Our pixel (x, y) samples the point (x, y) with y growing downwards; OpenGL samples pixel centres
// (x + 0.5, y + 0.5) with y growing upwards. Mesa is given each corner moved by half a pixel and mirrored
// vertically, so both sample the same points of the same triangle. The target is 256 x 128, so that the
// orthographic matrix (2/256, 2/128) is exact in 16.16 and our corners land exactly on their 28.4 positions.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pipeline_fixture.h"
#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"

namespace {

constexpr int kWidth = 256, kHeight = 128;

// Signed distance in pixels of (px, py) from the line a -> b.
double EdgeDistance(const double a[2], const double b[2], double px, double py) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return ((px - a[0]) * dy - (py - a[1]) * dx) / std::sqrt(dx * dx + dy * dy);
}

class MesaComparison : public PipelineTarget {
protected:
    void SetUp() override {
        UseTarget(kWidth, kHeight);
        setenv("GALLIUM_DRIVER", "softpipe", 1);
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
        ASSERT_NE(context_, nullptr);
        mesa_pixels_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        ASSERT_TRUE(OSMesaMakeCurrent(context_, mesa_pixels_.data(), GL_UNSIGNED_BYTE, kWidth, kHeight));
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, 0, kHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        if (context_ != nullptr) OSMesaDestroyContext(context_);
        PipelineTarget::TearDown();
    }
    // Mesa's pixel at our (x, y): memory rows run bottom to top.
    bool MesaCovers(int x, int y) const { return mesa_pixels_[static_cast<size_t>(kHeight - 1 - y) * kWidth + x] != 0; }

    OSMesaContext context_ = nullptr;
    std::vector<uint32_t> mesa_pixels_;
};

TEST_F(MesaComparison, FlatTrianglesAgreeAwayFromTheirEdges) {
    uint32_t state = 2024;
    auto random_position = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>((state >> 8) % static_cast<uint32_t>(range * 16)) / 16 - 8;  // 1/16 pixel steps
    };
    int compared = 0, edge_pixels = 0, edge_disagreements = 0;
    for (int round = 0; round < 150; ++round) {
        double corner[3][2];
        for (auto& c : corner) {
            c[0] = random_position(kWidth + 16);
            c[1] = random_position(kHeight + 16);
        }
        if (round % 5 == 0) corner[2][1] = corner[0][1];  // a horizontal edge
        const double area = (corner[1][0] - corner[0][0]) * (corner[2][1] - corner[0][1]) -
                            (corner[2][0] - corner[0][0]) * (corner[1][1] - corner[0][1]);
        if (std::fabs(area) < 4) continue;

        Clear();
        std::vector<float> ours;
        for (const auto& c : corner) ours.insert(ours.end(), {static_cast<float>(c[0]), static_cast<float>(c[1]), 0, 0});
        DrawArrays(4, 3, ours.data(), false, false, false, false, false);

        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glBegin(GL_TRIANGLES);
        for (const auto& c : corner) glVertex2d(c[0] + 0.5, kHeight - c[1] - 0.5);
        glEnd();
        glFinish();

        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Distance of the sample point from the nearest edge, positive inside.
                double inside = 1e9;
                const double sign = area > 0 ? 1 : -1;
                for (int e = 0; e < 3; ++e)
                    inside = std::min(inside, -sign * EdgeDistance(corner[e], corner[(e + 1) % 3], x, y));
                const bool ours_covered = Pixel(x, y) == 0xFFFF;
                const bool mesa_covered = MesaCovers(x, y);
                if (std::fabs(inside) > 0.125) {
                    ASSERT_EQ(ours_covered, inside > 0) << "round " << round << " pixel " << x << "," << y;
                    ASSERT_EQ(mesa_covered, inside > 0) << "Mesa, round " << round << " pixel " << x << "," << y;
                    ++compared;
                } else {
                    ++edge_pixels;
                    edge_disagreements += ours_covered != mesa_covered;
                }
            }
    }
    EXPECT_GT(compared, 100000);
    printf("Mesa softpipe comparison: %d pixels agree away from edges; %d of %d pixels within 1/8 pixel of an edge "
           "differ\n",
           compared, edge_disagreements, edge_pixels);
}

}  // namespace
