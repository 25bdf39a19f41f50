// Perspective mode, set directly on the rasterizer (the render target switches it off): textured triangles
// whose corners lie at different depths take u/w, v/w and 1/w across the triangle and find the true texture
// coordinates at the ends of 16-pixel segments.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pipeline_fixture.h"
#include "rasterizer/pipeline.h"

namespace {

class Perspective : public PipelineTarget {
protected:
    void SetUp() override {
        UseTarget(256, 128);
        // A 256 x 1 texture whose texel is its own column number: the pixel tells which column was sampled.
        for (int i = 0; i < 256; ++i) texels_[i] = static_cast<uint16_t>(i + 1);
        SetColorKey(0, false);
        PipelineRasterizer().SetTexture(texels_, 256, 1);
        PipelineRasterizer().SelectVariant(true, false, false);
    }

    swr::TransformedVertex Corner(double x, double y, double w, double u) {
        swr::TransformedVertex v = ScreenVertex(static_cast<int32_t>(x * 16), static_cast<int32_t>(y * 16));
        v.w = static_cast<int32_t>(w * 65536);
        v.varyings[0] = static_cast<int32_t>(u * 65536);
        v.varyings[1] = 0;
        corners_.push_back({x, y, w, u});
        return v;
    }

    // Largest difference between the sampled column and the column of the exact perspective-correct u, over
    // all pixels or over those at the ends of the 16-pixel segments (spans start on the left edge, x = 4).
    int LargestColumnError(bool segment_ends_only = false) {
        const auto& a = corners_[0];
        const auto& b = corners_[1];
        const auto& c = corners_[2];
        const double area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        int worst = 0, covered = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                if (Pixel(x, y) == 0 || (segment_ends_only && (x - 4) % 16 != 0)) continue;
                ++covered;
                const double la = ((b[0] - x) * (c[1] - y) - (c[0] - x) * (b[1] - y)) / area;
                const double lb = ((c[0] - x) * (a[1] - y) - (a[0] - x) * (c[1] - y)) / area;
                const double lc = 1 - la - lb;
                const double u = (la * a[3] / a[2] + lb * b[3] / b[2] + lc * c[3] / c[2]) /
                                 (la / a[2] + lb / b[2] + lc / c[2]);
                const int expected = static_cast<int>(std::floor(256 * u));
                worst = std::max(worst, std::abs(Pixel(x, y) - 1 - expected));
            }
        EXPECT_GT(covered, segment_ends_only ? 500 : 5000);
        return worst;
    }

    void DrawReceding() {
        corners_.clear();
        // Near left edge (w = 1), far right corner (w = 6).
        const swr::TransformedVertex a = Corner(4, 4, 1, 0), b = Corner(250, 20, 6, 0.99), c = Corner(4, 124, 1, 0);
        PipelineRasterizer().DrawTriangle(c, b, a);
    }

    uint16_t texels_[256];
    std::vector<std::array<double, 4>> corners_;
};

TEST_F(Perspective, TheRenderTargetSwitchesItOff) {
    swr::RasterizerSubdivAffine fresh;
    EXPECT_TRUE(fresh.perspective_correct);
    EXPECT_EQ(fresh.perspective_min_area, 0);
    EXPECT_FALSE(PipelineRasterizer().perspective_correct);
}

TEST_F(Perspective, SamplesTheTrueTextureCoordinates) {
    PipelineRasterizer().perspective_correct = true;
    DrawReceding();
    EXPECT_LE(LargestColumnError(true), 1);
    // Inside a segment the coordinates run linearly: close to the curve, never far from it.
    EXPECT_LE(LargestColumnError(), 5);
}

TEST_F(Perspective, AffineFillAndSmallTrianglesInterpolateInScreenSpace) {
    DrawReceding();
    const int affine_error = LargestColumnError();
    EXPECT_GT(affine_error, 40);
    // Below the minimum area the triangle is filled affinely even in perspective mode.
    Clear();
    PipelineRasterizer().perspective_correct = true;
    PipelineRasterizer().perspective_min_area = 1 << 30;
    DrawReceding();
    EXPECT_EQ(LargestColumnError(), affine_error);
    PipelineRasterizer().perspective_min_area = 0;
}

}  // namespace
