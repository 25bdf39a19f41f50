// A render target of the test's own for the global pipeline, with guard rows before and after it that no
// drawing may touch, and the pipeline set up for flat drawing in pixel coordinates (as the screen's viewport
// sets it), no culling, no texture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"

class PipelineTarget : public ::testing::Test {
protected:
    static constexpr uint16_t kGuard = 0xA5A5;
    static constexpr int kGuardRows = 4;

    void SetUp() override { UseTarget(64, 48); }
    void TearDown() override {
        CheckGuards();
        SetRenderTarget(nullptr, nullptr, 0, 0);
        BindTexture(nullptr, 0, 0);
        PipelineRasterizer().perspective_correct = false;
        while (Pipeline().stack_depth > 0) PopMatrix();
        LoadIdentity();
        SetDepthRange(0, 0x3FFFFFFE);
    }

    void UseTarget(int width, int height) {
        width_ = width;
        height_ = height;
        const size_t total = static_cast<size_t>(width) * (height + 2 * kGuardRows);
        colour_.assign(total, kGuard);
        depth_.assign(total, static_cast<int16_t>(kGuard));
        for (int i = 0; i < width * height; ++i) {
            colour()[i] = 0;
            depth()[i] = 0x7F7F;
        }
        SetRenderTarget(colour(), depth(), width, height);
        SetFlatView(0, 0, width, height);
        SetCullFace(0);
        BindTexture(nullptr, 0, 0);
    }
    // What the screen's viewport does: pixel coordinates, origin top left.
    void SetFlatView(int x, int y, int width, int height) {
        LoadIdentity();
        SetPipelineViewport(x, y, width, height);
        SetOrtho(0, width, height, 0, -1.0f, 1.0f);
    }
    void Clear() {
        for (int i = 0; i < width_ * height_; ++i) {
            colour()[i] = 0;
            depth()[i] = 0x7F7F;
        }
    }
    void CheckGuards() {
        const size_t guard = static_cast<size_t>(width_) * kGuardRows;
        for (size_t i = 0; i < guard; ++i) {
            ASSERT_EQ(colour_[i], kGuard) << "colour written before the target at " << i;
            ASSERT_EQ(colour_[colour_.size() - 1 - i], kGuard) << "colour written after the target";
            ASSERT_EQ(depth_[i], static_cast<int16_t>(kGuard)) << "depth written before the target";
            ASSERT_EQ(depth_[depth_.size() - 1 - i], static_cast<int16_t>(kGuard)) << "depth written after the target";
        }
    }
    uint16_t* colour() { return colour_.data() + static_cast<size_t>(width_) * kGuardRows; }
    int16_t* depth() { return depth_.data() + static_cast<size_t>(width_) * kGuardRows; }
    uint16_t Pixel(int x, int y) { return colour()[y * width_ + x]; }
    int CountPixels(uint16_t value) {
        int n = 0;
        for (int i = 0; i < width_ * height_; ++i) n += colour()[i] == value;
        return n;
    }

    int width_ = 0, height_ = 0;
    std::vector<uint16_t> colour_;
    std::vector<int16_t> depth_;
};

// A screen-space vertex for DrawTriangle: x, y in 28.4, depth, varyings.
inline swr::TransformedVertex ScreenVertex(int32_t x, int32_t y, int32_t depth = 0) {
    swr::TransformedVertex v{};
    v.x = x;
    v.y = y;
    v.z = depth;
    v.w = 65536;
    return v;
}
