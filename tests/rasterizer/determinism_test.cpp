// A fixed scene, textured, coloured and depth-tested, with triangles crossing the screen's edges and the near
// plane, drawn directly and through a draw list: the same bytes every time, and the hash checked in here must
// come out on every machine and compiler (the pipeline uses no floating point after the interface; the scene
// uses only float values that are exact in binary).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pipeline_fixture.h"
#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"

namespace {

uint64_t Fnv1a(const void* bytes, size_t count, uint64_t hash = 14695981039346656037ull) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

class Determinism : public PipelineTarget {
protected:
    void SetUp() override {
        UseTarget(320, 240);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                texture_[y * 32 + x] = static_cast<uint16_t>(((x ^ y) & 8) ? 0xF81F : (x * 2048 + y * 64 + (x ^ y)));
        texture_[5 * 32 + 7] = 0xF810;  // one keyed texel
    }

    uint64_t RenderScene() {
        Clear();
        EnableDepthTest(true);
        SetCullFace(1028);
        BindTexture(texture_, 32, 32);
        LoadIdentity();
        SetPipelineViewport(0, 0, 320, 240);
        SetPerspective(60, 1.25f, 0.5f, 64);
        LookAt(1.5f, 2, 6, 0, 0.25f, 0, 0, 1, 0);
        // A cube of six faces, each a fan of four vertices: x, y, z, u, v, r, g, b, pad.
        const float faces[6][4][3] = {
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
            {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        };
        const float uv[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        const int32_t list = ReserveDrawLists(1);
        BeginDrawList(list);
        for (int f = 0; f < 6; ++f) {
            std::vector<float> data;
            for (int v = 0; v < 4; ++v)
                data.insert(data.end(), {faces[f][v][0], faces[f][v][1], faces[f][v][2], uv[v][0], uv[v][1],
                                         0.25f + 0.125f * f, 1 - 0.125f * v, 0.5f, 0});
            DrawArrays(6, 4, data.data(), true, false, true, true, true);
        }
        EndDrawList();
        const float turn[16] = {0.8f, 0, -0.6f, 0, 0, 1, 0, 0, 0.6f, 0, 0.8f, 0, 0, 0, 0, 1};  // column-major
        for (int i = 0; i < 3; ++i) {
            PushMatrix();
            const float place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3.0f + 3 * i, 0, -2.0f * i, 1};
            MultiplyMatrix(place);
            MultiplyMatrix(turn);
            CallDrawLists(list, 1);
            PopMatrix();
        }
        // A coloured floor that runs behind the camera (clipped at the near plane) and off the screen.
        SetCullFace(0);
        BindTexture(nullptr, 0, 0);
        const std::vector<float> floor = {-20, -1.5f, 20, 0, 0, 0.125f, 0.25f, 1,    0, 20, -1.5f, 20, 0, 0, 1, 0.5f, 0, 0,
                                          20, -1.5f, -40, 0, 0, 0, 1, 0.75f, 0,  -20, -1.5f, -40, 0, 0, 1, 1, 1, 0};
        DrawArrays(6, 4, floor.data(), true, false, false, true, true);
        return Fnv1a(depth(), static_cast<size_t>(width_) * height_ * 2,
                     Fnv1a(colour(), static_cast<size_t>(width_) * height_ * 2));
    }

    uint16_t texture_[32 * 32];
};

TEST_F(Determinism, TheSceneHasTheSameBytesEveryTimeAndEverywhere) {
    const uint64_t first = RenderScene();
    const std::vector<uint16_t> first_pixels(colour(), colour() + width_ * height_);
    const uint64_t second = RenderScene();
    EXPECT_EQ(std::vector<uint16_t>(colour(), colour() + width_ * height_), first_pixels);
    EXPECT_EQ(first, second);
    // Enough of the scene is there to mean something: cubes, floor, background, keyed texel holes.
    EXPECT_GT(CountPixels(0), 5000);
    EXPECT_LT(CountPixels(0), 60000);
    EXPECT_EQ(first, 0x9ba78201078802f3ull) << "frame hash 0x" << std::hex << first;
    if (const char* dump = getenv("KORVANE_RASTER_DUMP")) {
        FILE* f = fopen(dump, "wb");
        fprintf(f, "P6 %d %d 255\n", width_, height_);
        for (int i = 0; i < width_ * height_; ++i) {
            const uint16_t p = colour()[i];
            const uint8_t rgb[3] = {static_cast<uint8_t>((p >> 11) << 3), static_cast<uint8_t>(((p >> 5) & 63) << 2),
                                    static_cast<uint8_t>((p & 31) << 3)};
            fwrite(rgb, 1, 3, f);
        }
        fclose(f);
    }
}

}  // namespace
