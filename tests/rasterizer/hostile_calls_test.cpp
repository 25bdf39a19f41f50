// Calls no game should make, made anyway: huge, infinite and NaN coordinates, long fans, geometry wholly
// outside the view, textures of one row or one pixel, absurd viewports and depth ranges. Nothing may crash,
// hang, read outside the texture or write outside the target (the fixture's guard rows, and the sanitizers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "pipeline_fixture.h"
#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"
#include "support/process_runner.h"

namespace {

class HostileCalls : public PipelineTarget {
protected:
    void SetUp() override {
        UseTarget(320, 240);
        EnableDepthTest(true);
    }
    // Every vertex layout with colours and texture coordinates: x, y, z, u, v, r, g, b, pad.
    void DrawTextured(int32_t mode, const std::vector<float>& xyz_uv) {
        std::vector<float> data;
        for (size_t i = 0; i + 4 < xyz_uv.size(); i += 5)
            data.insert(data.end(), {xyz_uv[i], xyz_uv[i + 1], xyz_uv[i + 2], xyz_uv[i + 3], xyz_uv[i + 4], 0.5f, 1, 0.25f, 0});
        DrawArrays(mode, static_cast<int32_t>(data.size() / 9), data.data(), true, false, true, true, true);
    }
    void InPerspective() {
        LoadIdentity();
        SetPipelineViewport(0, 0, 320, 240);
        SetPerspective(60, 4.0f / 3, 0.5f, 100);
        LookAt(0, 0, 3, 0, 0, 0, 0, 1, 0);
    }
};

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(HostileCalls, HugeInfiniteAndNaNCoordinates) {
    const uint16_t texel = 0x1234;
    BindTexture(&texel, 1, 1);
    const float values[] = {1e30f, -1e30f, kInf, -kInf, kNaN, 32767.0f, -32768.0f, 1e-30f, 0, 12345.6f};
    for (int view = 0; view < 2; ++view) {
        if (view == 1) InPerspective();
        uint32_t state = 99;
        for (int round = 0; round < 300; ++round) {
            std::vector<float> triangle;
            for (int i = 0; i < 15; ++i) {
                state = state * 1664525u + 1013904223u;
                const bool wild = (state >> 28) < 4;
                triangle.push_back(wild ? values[(state >> 8) % 10] : static_cast<float>((state >> 12) % 400) - 40);
            }
            DrawTextured(4, triangle);
        }
        CheckGuards();
    }
}

TEST_F(HostileCalls, TenThousandVertexFansAndStrips) {
    std::vector<float> fan = {160, 120, 0, 0.5f, 0.5f};
    for (int i = 0; i < 9999; ++i) {
        const float angle = static_cast<float>(i) * 0.001f;
        fan.insert(fan.end(), {160 + 5000 * std::cos(angle), 120 + 5000 * std::sin(angle), 0, 1e6f, -1e6f});
    }
    DrawTextured(6, fan);
    DrawTextured(5, fan);
    InPerspective();
    DrawTextured(6, fan);
    CheckGuards();
    EXPECT_GT(CountPixels(0), 0);  // the fan's inner part was not all drawn over: it left black pixels too
}

TEST_F(HostileCalls, GeometryWhollyOutsideTheViewDrawsNothing) {
    InPerspective();
    const std::vector<float> behind = {-1, -1, 5, 0, 0, 1, -1, 5, 1, 0, 0, 1, 5, 0, 1};
    const std::vector<float> beyond = {-1, -1, -500, 0, 0, 1, -1, -500, 1, 0, 0, 1, -500, 0, 1};
    const std::vector<float> aside = {90, -1, 0, 0, 0, 91, -1, 0, 1, 0, 90, 1, 0, 0, 1};
    for (const auto* triangle : {&behind, &beyond, &aside}) DrawTextured(4, *triangle);
    EXPECT_EQ(CountPixels(0), 320 * 240);
}

TEST_F(HostileCalls, TexturesOfOnePixelAndOfOneRow) {
    const uint16_t one = 0xF841;  // red enough to stay visible under the vertex colour
    std::vector<uint16_t> row(4096);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint16_t>(0xF800 | (i & 0x7FF));
    // Texture coordinates far outside 0 .. 1 wrap; none reads outside the texels.
    const std::vector<float> quad = {0, 0, 0, -1000.5f, 7.25f, 320, 0, 0, 1e6f, -3, 320, 240, 0, 33.3f, 1e9f,
                                     0, 240, 0, -1e9f, -1e6f};
    BindTexture(&one, 1, 1);
    DrawTextured(6, quad);
    EnableDepthTest(false);
    BindTexture(row.data(), 4096, 1);
    DrawTextured(6, quad);
    PipelineRasterizer().perspective_correct = true;
    InPerspective();
    const std::vector<float> tilted = {-1, -1, 0, -5, 0, 1, -1, -40, 9, 0, 1, 1, -40, 9, 1, -1, 1, 0, -5, 1};
    DrawTextured(6, tilted);
    CheckGuards();
    EXPECT_EQ(CountPixels(0), 0);
}

TEST_F(HostileCalls, AbsurdViewportsDepthRangesAndProjections) {
    const std::vector<float> quad = {-1e4f, -1e4f, 0, 0, 0, 1e4f, -1e4f, 0, 1, 0, 1e4f, 1e4f, 0, 1, 1, -1e4f, 1e4f, 0, 0, 1};
    const int32_t extremes[] = {INT32_MIN, -100000, -1, 0, 1, 319, 100000, INT32_MAX};
    for (int32_t x : extremes)
        for (int32_t w : extremes) {
            LoadIdentity();
            SetPipelineViewport(x, x / 2, w, w);
            SetOrtho(x, w, w, x, -1, 1);
            SetDepthRange(x, w);
            DrawTextured(6, quad);
        }
    SetPerspective(kNaN, kInf, -kInf, kNaN);
    SetFrustum(kNaN, kInf, 1e30f, -1e30f, 0, kNaN);
    DrawTextured(6, quad);
    const float wild[16] = {kNaN, 1e30f, -kInf, 3, 0, 0, 0, 0, 1e-30f, 1, 1, 1, 1e10f, 1e10f, 1e10f, 1e10f};
    MultiplyMatrix(wild);
    LookAt(kNaN, kInf, 0, 0, 0, 0, 0, 0, 0);
    DrawTextured(6, quad);
    CheckGuards();
}

// Corners far beyond what the projection produces, handed straight to the rasterizer.
TEST_F(HostileCalls, DirectCallsWithCornersFarAway) {
    swr::RasterizerSubdivAffine& r = PipelineRasterizer();
    r.SelectVariant(false, true, true);
    const int32_t far[] = {INT32_MIN, -(1 << 30), -(1 << 24) - 1, 0, 100, (1 << 24) + 1, INT32_MAX};
    for (int32_t x : far)
        for (int32_t y : far) {
            const swr::TransformedVertex a = ScreenVertex(x, y), b = ScreenVertex(3000, 100),
                                        c = ScreenVertex(y == INT32_MIN ? INT32_MAX : -y, x);
            r.DrawTriangle(a, b, c);
            r.DrawTriangle(c, b, a);
            r.DrawLine(a, c);
            r.DrawPoint(a);
        }
    // Within reach, a line across the whole screen is drawn once per column.
    r.SelectVariant(false, false, false);
    r.DrawLine(ScreenVertex(-(1 << 23), 50 * 16), ScreenVertex(1 << 23, 50 * 16));
    int row_pixels = 0;
    for (int x = 0; x < 320; ++x) row_pixels += Pixel(x, 50) != 0;
    EXPECT_EQ(row_pixels, 320);
    CheckGuards();
}

TEST_F(HostileCalls, HugeCountsAreRefusedBeforeAnythingIsRead) {
    const float three[12] = {0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0};
    DrawArrays(4, INT32_MAX, three, false, false, false, false, false);
    DrawArrays(6, (1 << 22) + 1, three, false, false, false, false, false);
    DrawArrays(4, -5, three, false, false, false, false, false);
    DrawArrays(4, 3, nullptr, false, false, false, false, false);
    EXPECT_EQ(CountPixels(0), 320 * 240);
    EXPECT_EQ(ReserveDrawLists(INT32_MAX), -1);
    EXPECT_EQ(ReserveDrawLists(1 << 21), -1);
    EXPECT_EQ(Pipeline().list_count, 0);
    EXPECT_EQ(ReserveDrawLists(4), 0);
    EXPECT_EQ(ReserveDrawLists(INT32_MAX - 2), -1);
    EXPECT_EQ(Pipeline().list_count, 4);
}

// In a child whose address space is nearly full, a table of a million lists cannot be had: the pipeline
// calls its failure handler (the runtime's start-up installs runtime error 7) and reserves nothing.
TEST(PipelineMemory, AFailedAllocationCallsTheHandlerAndReservesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory needs an unlimited address space";
#else
    if (!AddressSpaceLimitsApply()) GTEST_SKIP() << "address-space limits are not applied here (qemu-user)";
    const ProcessResult result = RunInChild([] {
        SetPipelineAllocationFailureHandler([] { printf("handler called\n"); });
        long pages = 0, resident = 0;
        FILE* statm = fopen("/proc/self/statm", "r");
        if (statm == nullptr || fscanf(statm, "%ld %ld", &pages, &resident) != 2) _exit(3);
        fclose(statm);
        const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (16 << 20);
        const rlimit cap = {limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(4);
        printf("first %d\n", ReserveDrawLists(1 << 20));
        printf("count %d\n", Pipeline().list_count);
    });
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output, "handler called\nfirst -1\ncount 0\n");
#endif
}

}  // namespace
