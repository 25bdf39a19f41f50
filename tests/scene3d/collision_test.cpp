// Sphere, box and ray tests against objects placed by the float transform stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "rasterizer/pipeline_fixture.h"
#include "scene3d/collision.h"
#include "scene_fixture.h"

namespace {

class Collision : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        BuildTriangles(0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});  // the unit triangle in z = 0
    }
};

TEST_F(Collision, SphereHitsBoxCountsTouchingTheSurface) {
    EXPECT_EQ(SphereHitsBox(0, 0, 1.5f, 0.5f, 2, 2, 2), 1);  // s = 0.25 = 0.25
    EXPECT_EQ(SphereHitsBox(0, 0, 1.5f, 0.49f, 2, 2, 2), 0);
    EXPECT_EQ(SphereHitsBox(1.5f, 1.5f, 0, 0.71f, 2, 2, 2), 1);  // near the edge: s = 0.5
    EXPECT_EQ(SphereHitsBox(1.5f, 1.5f, 0, 0.70f, 2, 2, 2), 0);
    EXPECT_EQ(SphereHitsBox(0.2f, -0.3f, 0.1f, 0.01f, 2, 2, 2), 1);  // inside
    TranslateTransform(5, 0, 0);
    EXPECT_EQ(SphereHitsBox(5, 0, 1.5f, 0.5f, 2, 2, 2), 1);
    EXPECT_EQ(SphereHitsBox(0, 0, 1.5f, 0.5f, 2, 2, 2), 0);
}

struct RayCase {
    float x, y, z, dx, dy, dz;
    float expected;
};

TEST_F(Collision, RayGivesTheSignedDistanceToTheTriangle) {
    const RayCase cases[] = {
        {0.25f, 0.25f, 5, 0, 0, -1, 5},     // in front
        {0.25f, 0.25f, -5, 0, 0, -1, -5},   // behind the origin
        {2, 2, 5, 0, 0, -1, 0},             // beside the triangle
        {0.25f, 0.25f, 5, 0, 0, -10, 5},    // a long direction gives the same distance
        {0.25f, 0.25f, 5, 1, 0, 0, 0},      // parallel to the plane
    };
    for (const RayCase& c : cases)
        EXPECT_FLOAT_EQ(RayHitsObject(0, 0, c.x, c.y, c.z, c.dx, c.dy, c.dz), c.expected)
            << c.x << "," << c.y << "," << c.z << " dir " << c.dx << "," << c.dy << "," << c.dz;
}

TEST_F(Collision, RayFollowsTheObjectsPlacement) {
    PushTransform();
    TranslateTransform(10, 0, 0);
    EXPECT_FLOAT_EQ(RayHitsObject(0, 0, 10.25f, 0.25f, 5, 0, 0, -1), 5);
    EXPECT_EQ(RayHitsObject(0, 0, 0.25f, 0.25f, 5, 0, 0, -1), 0);
    PopTransform();
    EXPECT_FLOAT_EQ(RayHitsObject(0, 0, 0.25f, 0.25f, 5, 0, 0, -1), 5);
    // Turned a quarter about z: the triangle now covers (-1, 0) .. (0, 1).
    RotateTransform(90, 0, 0, 1);
    EXPECT_FLOAT_EQ(RayHitsObject(0, 0, -0.25f, 0.25f, 3, 0, 0, -1), 3);
    EXPECT_EQ(RayHitsObject(0, 0, 0.25f, 0.25f, 3, 0, 0, -1), 0);
}

TEST_F(Collision, RayChoosesTheNearestHitAheadWhateverTheTriangleOrder) {
    // Three stacked triangles at z = 4, 0 and 2.
    BuildTriangles(1, {{0, 0, 4}, {1, 0, 4}, {0, 1, 4}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}});
    EXPECT_FLOAT_EQ(RayHitsObject(1, 0, 0.25f, 0.25f, 1, 0, 0, 1), 1);    // z = 2 ahead, z = 0 behind
    EXPECT_FLOAT_EQ(RayHitsObject(1, 0, 0.25f, 0.25f, 3, 0, 0, -1), 1);   // z = 2
    EXPECT_FLOAT_EQ(RayHitsObject(1, 0, 0.25f, 0.25f, 9, 0, 0, 1), -5);   // all behind: the nearest, z = 4
}

TEST_F(Collision, SphereAgainstTrianglesFaceEdgesAndBoundingSphere) {
    EXPECT_EQ(SphereHitsObject(0, 0, 0.5f, 0.25f, 0.25f, 0.3f), 1);   // over the face
    EXPECT_EQ(SphereHitsObject(0, 0, 0.5f, 0.25f, 0.25f, -0.3f), 1);  // under it
    EXPECT_EQ(SphereHitsObject(0, 0, 0.2f, 0.25f, 0.25f, 0.3f), 0);   // above, not reaching
    EXPECT_EQ(SphereHitsObject(0, 0, 0.2f, 0.5f, -0.1f, 0), 1);       // beside the bottom edge
    EXPECT_EQ(SphereHitsObject(0, 0, 0.5f, 0.8f, 0.8f, 0), 1);        // beside the long edge (0.42 from it)
    EXPECT_EQ(SphereHitsObject(0, 0, 0.4f, 0.8f, 0.8f, 0), 0);
    // Inside the bounding sphere, away from the triangle and its first corner.
    BuildTriangles(2, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}});
    EXPECT_EQ(SphereHitsObject(2, 0, 0.2f, 0, 0.5f, 0), 0);
    EXPECT_EQ(SphereHitsObject(2, 0, 0.2f, -1, 0.15f, -1), 1);  // holds the first corner
}

TEST_F(Collision, SphereRestingOnAFaceFarFromItsEdgesAlwaysHits) {
    // A large triangle; spheres of radius 1 whose centres stand 0.5 above random interior points, at least
    // 2 units from every edge, so only the face can be touched. With a full turn compared as 6.2831855
    // (above 2 pi) about half of these would be missed.
    BuildTriangles(3, {{-50, -50, 0}, {50, -50, 0}, {-50, 50, 0}});
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    int tested = 0;
    while (tested < 500) {
        const float x = -48 + 96 * next(), y = -48 + 96 * next();
        if (x + y > -4.9f) continue;  // within 2 units (times sqrt 2) of the long edge
        ++tested;
        ASSERT_EQ(SphereHitsObject(3, 0, 1, x, y, 0.5f), 1) << x << "," << y;
        const float q[3] = {x, y, 0};
        const float corners[3][3] = {{-50, -50, 0}, {50, -50, 0}, {-50, 50, 0}};
        ASSERT_TRUE(PointInPolygonByAngles(q, corners, 3));
    }
    const float outside[3] = {30, 30, 0};
    const float corners[3][3] = {{-50, -50, 0}, {50, -50, 0}, {-50, 50, 0}};
    EXPECT_FALSE(PointInPolygonByAngles(outside, corners, 3));
}

TEST_F(Collision, BoxUsesEveryAxisIncludingTheEdgeCrossProducts) {
    BuildTriangles(4, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    EXPECT_EQ(BoxHitsObject(4, 0, 0.5f, 0.5f, 0, 0.2f, 0.2f, 0.2f), 1);     // across the face
    EXPECT_EQ(BoxHitsObject(4, 0, 0.5f, 0.5f, 0.3f, 0.2f, 0.2f, 0.2f), 0);  // above it (normal axis)
    EXPECT_EQ(BoxHitsObject(4, 0, -0.5f, 0.5f, 0, 0.2f, 0.2f, 0.2f), 0);    // left of it (box axis)
    // Beside the long edge x + y = 2: the box's own axes and the normal all overlap; only the cross
    // product of the z axis with that edge separates.
    EXPECT_EQ(BoxHitsObject(4, 0, 1.2f, 1.2f, 0, 0.2f, 0.2f, 0.2f), 0);
    EXPECT_EQ(BoxHitsObject(4, 0, 0.95f, 0.95f, 0, 0.2f, 0.2f, 0.2f), 1);
    EXPECT_EQ(BoxHitsObject(4, 0, 0.5f, 0.5f, 5, 1, 1, 100), 1);  // a tall box through the face
    PushTransform();
    TranslateTransform(0, 0, 10);
    EXPECT_EQ(BoxHitsObject(4, 0, 0.5f, 0.5f, 0, 0.2f, 0.2f, 0.2f), 0);
    EXPECT_EQ(BoxHitsObject(4, 0, 0.5f, 0.5f, 10, 0.2f, 0.2f, 0.2f), 1);
    PopTransform();
}

TEST_F(Collision, MissingObjectsAndFramesAnswerZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float numbers[][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {70000, 0}, {nan, 0}, {0, nan}, {3e9f, 0}, {0, 1e30f}};
    for (const auto& n : numbers) {
        EXPECT_EQ(SphereHitsObject(n[0], n[1], 10, 0.25f, 0.25f, 0), 0);
        EXPECT_EQ(BoxHitsObject(n[0], n[1], 0.25f, 0.25f, 0, 1, 1, 1), 0);
        EXPECT_EQ(RayHitsObject(n[0], n[1], 0.25f, 0.25f, 5, 0, 0, -1), 0);
    }
    // A frame of fewer than three corners.
    BeginObject(5);
    AddObjectVertex(0, 0, 0, 0, 0, 1, 0, 0, -1);
    ASSERT_EQ(EndObject(), 1);
    EXPECT_EQ(SphereHitsObject(5, 0, 10, 0, 0, 0), 0);
    EXPECT_EQ(ObjectFrameCount(5), 1);
}

class DebugDrawing : public PipelineTarget {
protected:
    void SetUp() override {
        PipelineTarget::SetUp();
        g_scene3d = new Dovadaza3D(nullptr);
        BeginObject(0);
        AddObjectVertex(0, 0, 0, 0, 0, 1, 0, 0, -1);
        AddObjectVertex(1, 0, 0, 0, 0, 1, 0, 0, -1);
        AddObjectVertex(0, 1, 0, 0, 0, 1, 0, 0, -1);
        AddObjectTriangle(0, 1, 2);
        ASSERT_EQ(EndObject(), 1);
        UseTarget(64, 64);
        LoadIdentity();
        SetPipelineViewport(0, 0, 64, 64);
        SetOrtho(-4, 4, -4, 4, -10, 10);
    }
    void TearDown() override {
        delete g_scene3d;
        g_scene3d = nullptr;
        g_startup_settings.debug_mode = 0;
        PipelineTarget::TearDown();
    }
};

TEST_F(DebugDrawing, InDebugModeTheTestedShapeIsDrawnInTheColourOfTheOutcome) {
    SphereHitsObject(0, 0, 1, 0.25f, 0.25f, 0);
    EXPECT_EQ(CountPixels(0x07E0) + CountPixels(0xF800), 0);  // nothing drawn outside debug mode
    g_startup_settings.debug_mode = 1;
    EXPECT_EQ(SphereHitsObject(0, 0, 1, 0.25f, 0.25f, 0), 1);
    EXPECT_GT(CountPixels(0x07E0), 20);  // green: a hit
    EXPECT_EQ(CountPixels(0xF800), 0);
    Clear();
    EXPECT_EQ(BoxHitsObject(0, 0, -3, -3, 0, 1, 1, 1), 0);
    EXPECT_GT(CountPixels(0xF800), 20);  // red: a miss
    EXPECT_EQ(CountPixels(0x07E0), 0);
}

}  // namespace
