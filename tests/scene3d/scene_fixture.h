// A scene object of the test's own (no video context), removed afterwards, and helpers that build objects
// through the building commands.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "frame/program.h"
#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"
#include "scene3d/scene.h"
#include "scene3d/scene_drawing.h"

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { g_scene3d = new Dovadaza3D(nullptr); }
    void TearDown() override {
        delete g_scene3d;
        g_scene3d = nullptr;
        g_startup_settings.debug_mode = 0;
        while (Pipeline().stack_depth > 0) PopMatrix();
        LoadIdentity();
    }

    struct Point {
        float x, y, z;
    };
    // Object `number` made of the given triangles (three points each), one frame, uncoloured.
    static void BuildTriangles(int32_t number, std::initializer_list<Point> points) {
        BeginObject(number);
        int32_t index = 0;
        for (const Point& p : points) {
            AddObjectVertex(p.x, p.y, p.z, 0, 0, 1, p.x, p.y, -1);
            if (++index % 3 == 0) AddObjectTriangle(index - 3, index - 2, index - 1);
        }
        ASSERT_EQ(EndObject(), 1);
    }
};
