// Matrix and view commands: the stack and its limit, column-major multiplication, the projections' elements,
// LookAt, depth range, culling modes and the viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdint>

#include "pipeline_fixture.h"
#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"

namespace {

using Matrices = PipelineTarget;

// Returns the model-view matrix at the top of the stack, indexed by stack_depth; its elements are
// 16.16 fixed point.
const int32_t* Current() { return Pipeline().model_view[Pipeline().stack_depth]; }

// Converts each element from 16.16 to double before comparing; expected lists elements in the
// order the pipeline stores them, row by row, so a translation sits at 3, 7 and 11.
void ExpectMatrixNear(const int32_t* got, const double expected[16], double tolerance, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i] / 65536.0, expected[i], tolerance) << what << " element " << i;
}

TEST_F(Matrices, TheStackHoldsSixteenMatricesAndRefusesMore) {
    LoadIdentity();
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    for (int i = 0; i < 20; ++i) {
        PushMatrix();
        MultiplyMatrix(scale);
    }
    // The stack holds levels 0 to 15, so the five pushes past level 15 leave the depth there.
    EXPECT_EQ(Pipeline().stack_depth, 15);
    // Five refused pushes: the top matrix was scaled 20 times in all, the ones below 1 .. 14 times.
    // 2^20 in 16.16 does not fit: the 64-bit products wrap to 32 bits (2^36 -> 0).
    EXPECT_EQ(Current()[0], 0);
    EXPECT_EQ(Pipeline().model_view[14][0], 65536 << 14);
    EXPECT_EQ(Pipeline().model_view[1][0], 65536 << 1);
    EXPECT_EQ(Pipeline().model_view[0][0], 65536);
    // Twenty pops against fifteen levels: the extra pops leave the depth at 0, and level 0 still
    // holds the identity because every scaling happened above it.
    for (int i = 0; i < 20; ++i) PopMatrix();
    EXPECT_EQ(Pipeline().stack_depth, 0);
    EXPECT_EQ(Current()[0], 65536);
}

TEST_F(Matrices, MultiplyMatrixTakesColumnMajorAndMultipliesOnTheRight) {
    LoadIdentity();
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};  // column-major: translation last
    const float scale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    MultiplyMatrix(translate);
    MultiplyMatrix(scale);
    // T x S: scale first, then translate.
    const double expected[16] = {2, 0, 0, 5, 0, 3, 0, 6, 0, 0, 4, 7, 0, 0, 0, 1};
    ExpectMatrixNear(Current(), expected, 0, "T x S");
}

TEST_F(Matrices, ProjectionsHaveTheStandardElements) {
    SetOrtho(0, 320, 240, 0, -1.0f, 1.0f);
    const int32_t* p = Pipeline().projection;
    EXPECT_EQ(p[0], 409);  // 2/320 truncated
    EXPECT_EQ(p[3], -65536);
    // 2 / (0 - 240) is -546.13 in 16.16, truncated toward zero; the negative value flips y so that
    // row 0 is the top.
    EXPECT_EQ(p[5], -546);
    EXPECT_EQ(p[7], 65536);
    EXPECT_EQ(p[10], -65536);
    EXPECT_EQ(p[11], 0);
    EXPECT_EQ(p[15], 65536);

    // cot(30 degrees) is about 1.732, divided by the aspect 4/3; the z row is (f + n) / (n - f) =
    // -101/99 and 2fn / (n - f) = -200/99, with 2e-3 allowing for fixed-point rounding.
    SetPerspective(60.0f, 4.0f / 3, 1.0f, 100.0f);
    const double cot = 1 / std::tan(M_PI / 6);
    const double perspective[16] = {cot * 0.75, 0, 0, 0, 0, cot, 0, 0, 0, 0, -101.0 / 99, -200.0 / 99, 0, 0, -1, 0};
    ExpectMatrixNear(Pipeline().projection, perspective, 2e-3, "perspective");

    // 2n / (r - l) = 2/4 = 0.5 and 2n / (t - b) = 2/2 = 1; the z row is -11/9 and -20/9.
    SetFrustum(-2, 2, -1, 1, 1, 10);
    const double frustum[16] = {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -11.0 / 9, -20.0 / 9, 0, 0, -1, 0};
    ExpectMatrixNear(Pipeline().projection, frustum, 1e-4, "frustum");

    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Equal near and far, zero field of view, zero aspect and a NaN angle each load the exact
    // identity rather than keeping the frustum set above.
    for (const auto& degenerate : {std::array<float, 4>{60, 1, 5, 5}, std::array<float, 4>{0, 1, 1, 10},
                                   std::array<float, 4>{60, 0, 1, 10}, std::array<float, 4>{NAN, 1, 1, 10}}) {
        SetPerspective(degenerate[0], degenerate[1], degenerate[2], degenerate[3]);
        ExpectMatrixNear(Pipeline().projection, identity, 0, "degenerate perspective");
    }
    SetOrtho(5, 5, 0, 10, -1, 1);
    ExpectMatrixNear(Pipeline().projection, identity, 0, "empty ortho");
}

TEST_F(Matrices, LookAtTurnsAndMovesTheWorldBeforeTheCamera) {
    LoadIdentity();
    LookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    const double straight[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1};
    ExpectMatrixNear(Current(), straight, 1e-3, "looking down -z");
    LoadIdentity();
    LookAt(3, 0, 0, 0, 0, 0, 0, 2, 0);  // from +x towards the origin: the world turns by 90 degrees
    const double side[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -3, 0, 0, 0, 1};
    ExpectMatrixNear(Current(), side, 1e-3, "looking down -x");
    LoadIdentity();
    LookAt(1, 2, 3, 1, 2, 3, 0, 1, 0);  // no direction at all: no NaN, a finite matrix
    // Widening to int64 before abs keeps abs defined even for INT32_MIN; the bound is 4.0 in
    // 16.16.
    for (int i = 0; i < 16; ++i) EXPECT_LE(std::abs(static_cast<int64_t>(Current()[i])), 65536 * 4);
}

TEST_F(Matrices, DepthRangeCullFaceAndViewportSetTheProcessor) {
    swr::VertexProcessor& p = PipelineRasterizer().vertex_processor;
    // Offset is the midpoint (100 + 300) / 2 = 200 and scale the half span 100.
    SetDepthRange(100, 300);
    EXPECT_EQ(p.depth_offset, 200);
    EXPECT_EQ(p.depth_scale, 100);
    // The midpoint -1 / 2 truncates to 0, and the half span (2^32 - 1) / 2 comes out as INT32_MAX
    // even though the span itself does not fit in int32.
    SetDepthRange(INT32_MIN, INT32_MAX);
    EXPECT_EQ(p.depth_offset, 0);
    EXPECT_EQ(p.depth_scale, INT32_MAX);
    // Only 1028 and 1029 select a culling mode; 0, 1030 and -1 all give 0.
    for (const auto& mode : {std::pair<int32_t, int32_t>{1028, 2}, {1029, 1}, {0, 0}, {1030, 0}, {-1, 0}}) {
        SetCullFace(mode.first);
        EXPECT_EQ(p.cull_mode, mode.second) << mode.first;
    }
    SetPipelineViewport(10, 20, 101, 51);
    EXPECT_EQ(p.center_x, 60 << 16);  // integer halves
    EXPECT_EQ(p.center_y, 45 << 16);
    EXPECT_EQ(p.half_width, 50);
    EXPECT_EQ(p.half_height, 25);
    const swr::RasterizerSubdivAffine& r = PipelineRasterizer();
    EXPECT_EQ(r.clip_x0, 10);
    EXPECT_EQ(r.clip_y0, 20);
    EXPECT_EQ(r.clip_x1, 64);  // the target is 64 x 48
    EXPECT_EQ(r.clip_y1, 48);
    // The negative origin is clamped to 0 and the far corner is -30 + 50 = 20 and -40 + 60 = 20.
    SetPipelineViewport(-30, -40, 50, 60);
    EXPECT_EQ(r.clip_x0, 0);
    EXPECT_EQ(r.clip_y0, 0);
    EXPECT_EQ(r.clip_x1, 20);
    EXPECT_EQ(r.clip_y1, 20);
}

}  // namespace
