// The scene: BeginScene's view cone and pipeline state, scene files, drawing objects (checked by a frame hash
// that must come out the same on every machine), the building commands, the transform stacks and the stored
// lights.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "files/pack_source.h"
#include "qxm_bytes.h"
#include "scene3d/collision.h"
#include "scene_fixture.h"
#include "support/scratch.h"
#include "video/back_buffer.h"
#include "video/image_files.h"
#include "video/screen.h"
#include "video/sprite.h"
#include "video/video_context.h"

namespace {

// The default seed is the 64-bit FNV-1a offset basis and the multiplier is its prime. Passing an
// earlier result as the seed continues a single hash over a second buffer.
uint64_t Fnv1a(const void* bytes, size_t count, uint64_t hash = 14695981039346656037ull) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// A video context with a 320 x 240 BackBuffer and no display, the pack readers and a scratch folder.
class Scene : public SceneTest {
protected:
    // The base SetUp creates the scene before the video context, back buffer and pack readers that
    // the scene-file and drawing tests use.
    void SetUp() override {
        SceneTest::SetUp();
        g_video_context = new RevuDIVavuduri();
        g_video_context->screen_width = 320;
        g_video_context->screen_height = 240;
        CreateBackBuffer(320, 240);
        SetViewport(0, 0, 0, 0);
        CreatePackSources();
    }
    // The base TearDown deletes the scene and resets the matrix stacks before the video context
    // and the pack readers are released.
    void TearDown() override {
        SceneTest::TearDown();
        delete g_video_context;
        g_video_context = nullptr;
        ReleasePackSources();
    }
    // A 16 x 16 BMP picture of four coloured quarters.
    void WriteTexture(const std::string& path) {
        std::vector<uint8_t> bgr(16 * 16 * 3);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Three bytes per pixel: the first depends on left or right half, the second on
                // top or bottom half, and the third alternates pixel by pixel in a checkerboard.
                uint8_t* p = &bgr[(y * 16 + x) * 3];
                p[0] = x < 8 ? 200 : 30;
                p[1] = y < 8 ? 180 : 60;
                p[2] = (x ^ y) & 1 ? 250 : 90;
            }
        // WriteImageFile returns 1 on success.
        ASSERT_EQ(WriteImageFile(path.c_str(), bgr.data(), 16, 16, 16, 16), 1);
    }
    // A cube of side 2 around the origin, twelve triangles, one frame, uvs over each face, coloured corners.
    void WriteCube(const std::string& path) {
        // Faces in the order +z, -z, +x, -x, +y, -y, each listing its four corners in turn around
        // the face.
        static const float kFaces[6][4][3] = {
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
            {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        };
        static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Corner order that splits quad 0 1 2 3 into (0, 1, 2) and (0, 2, 3): six faces × six
        // corners make the 36 uvs and 36 corners the header declares.
        static const int kFan[6] = {0, 1, 2, 0, 2, 3};
        QxmBytes q;
        // Version 2.0, one frame, a two-colour palette and 36 uvs, followed by the two palette
        // colours.
        q.Header(2.0, 1, 2, 36).U32(0x80FFFF).U32(0xFF8040);
        for (int f = 0; f < 6; ++f)
            for (int k : kFan) q.F32(kUv[k][0]).F32(kUv[k][1]);
        q.U32(36);
        for (int f = 0; f < 6; ++f)
            for (int k : kFan) q.F32(kFaces[f][k][0]).F32(kFaces[f][k][1]).F32(kFaces[f][k][2]).U8(5).U8(f % 2);
        WriteWholeFile(path, q.Text());
    }
    uint64_t FrameHash() {
        // Both buffers hold two bytes per pixel. The colour buffer's hash seeds the depth
        // buffer's, so one value covers both.
        const size_t bytes = static_cast<size_t>(g_back_buffer.pixel_count) * 2;
        return Fnv1a(g_back_buffer.depth_buffer, bytes, Fnv1a(g_back_buffer.colour_buffer, bytes));
    }

    ScratchFolder folder_;
};

TEST_F(Scene, BeginSceneWidensTheViewConeAndSetsThePipelineUp) {
    PushTransform();
    // The transform pushed just before is undone: BeginScene leaves both stacks at depth 0.
    BeginScene(40, 0.5f, 100);
    // A 40-degree request comes out as the tangent of 45 degrees, about 1, converting with
    // 0.017453 radians per degree.
    EXPECT_FLOAT_EQ(g_scene3d->fov_tan, std::tan(45 * 0.017453f));
    EXPECT_NEAR(g_scene3d->fov_tan, 1.0f, 1e-4);
    EXPECT_EQ(g_scene3d->near_plane, 0.5f);
    EXPECT_EQ(g_scene3d->far_plane, 100.0f);
    EXPECT_TRUE(IsDepthTestEnabled());
    EXPECT_EQ(Pipeline().stack_depth, 0);
    EXPECT_EQ(g_scene3d->depth, 0);
    EXPECT_EQ(g_scene3d->frame_flag, 1);
    EXPECT_EQ(PipelineRasterizer().vertex_processor.cull_mode, 0);
    for (float fov : {84.0f, 84.5f, 170.0f}) {
        // 84 degrees and any wider request all give the same capped tangent.
        BeginScene(fov, 1, 10);
        EXPECT_FLOAT_EQ(g_scene3d->fov_tan, std::tan(1.553343f)) << fov;
    }
    // The camera at the origin looking down -z: the model-view matrix is the identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Pipeline().model_view[0][i], i % 5 == 0 ? 65536 : 0) << i;
}

TEST_F(Scene, AnEmptySceneFileLoadsNothingAndSucceeds) {
    // Both CRLF line ends and spaces around the equals sign are accepted; counts of zero load
    // nothing.
    WriteWholeFile(folder_.File("empty.ini"), "[textures]\r\ncount=0\r\n[objects]\r\ncount = 0\r\n");
    EXPECT_TRUE(LoadScene("empty.ini"));
    EXPECT_EQ(g_scene3d->Object(0), nullptr);
    EXPECT_FALSE(LoadScene("no_such_scene.ini"));
}

struct BadScene {
    const char* name;
    const char* text;
};

TEST_F(Scene, SceneFilesWithMissingFilesOrHugeCountsFailCleanly) {
    mkdir(folder_.File("data").c_str(), 0755);
    WriteCube(folder_.File("data/cube.qxm"));
    WriteTexture(folder_.File("data/tex.bmp"));
    // Each text fails a different way: a file that is not found, a declared texture key that is
    // absent, a mesh file that is a picture, an object count far past the table, and a negative
    // count.
    const BadScene cases[] = {
        {"missing texture", "[textures]\ncount=1\n1=nothere.bmp\n"},
        {"texture key missing", "[textures]\ncount=2\n1=tex.bmp\n"},
        {"missing mesh", "[objects]\ncount=1\n1=nothere.qxm\n"},
        {"a mesh that is a picture", "[objects]\ncount=1\n1=tex.bmp\n"},
        {"millions of objects", "[objects]\ncount=4000000\n1=cube.qxm\n"},
        {"negative count", "[textures]\ncount=-5\n"},
    };
    for (const BadScene& c : cases) {
        WriteWholeFile(folder_.File("data/bad.ini"), c.text);
        StdoutCapture capture;
        EXPECT_FALSE(LoadScene("data/bad.ini")) << c.name;
        EXPECT_NE(capture.Finish().find("scene file:"), std::string::npos) << c.name;
    }
    // Even the case that named cube.qxm as object 1 left object 0 with no frames.
    EXPECT_EQ(ObjectFrameCount(0), 0);
}

TEST_F(Scene, ASceneFileLoadsTexturesAndObjectsRelativeToItsFolderAndDrawsTheSameFrameEverywhere) {
    mkdir(folder_.File("data").c_str(), 0755);
    WriteCube(folder_.File("data/cube.qxm"));
    WriteTexture(folder_.File("data/Tex.bmp"));
    // Section and key names vary in case, file names differ in case from the files on disk, 1TA
    // and 2tb set texture a and texture b, and the first line is a semicolon comment.
    WriteWholeFile(folder_.File("data/level.ini"),
                   "; two cubes sharing one texture\r\n[Textures]\r\nCount=1\r\n1=tex.bmp\r\n"
                   "[objects]\r\ncount=2\r\n1=cube.qxm\r\n1TA=0\r\n2=CUBE.QXM\r\n2tb=7\r\n");
    ASSERT_TRUE(LoadScene("data/level.ini"));
    // Texture 1 of the file lands in numbered slot 0.
    ASSERT_NE(NumberedSlot(0)->pixels, nullptr);
    EXPECT_EQ(NumberedSlot(0)->width, 16);
    ASSERT_EQ(ObjectFrameCount(0), 1);
    ASSERT_EQ(ObjectFrameCount(1), 1);
    EXPECT_EQ(g_scene3d->Object(0)->texture_a, 0);
    EXPECT_EQ(g_scene3d->Object(1)->texture_a, 0);  // a missing key reads as 0
    EXPECT_EQ(g_scene3d->Object(1)->texture_b, 7);
    const MeshFrame& frame = g_scene3d->Object(0)->parts[0]->frames[0];
    // The cube's farthest corner from the origin, (1, 1, 1), lies sqrt(3) away.
    EXPECT_FLOAT_EQ(frame.radius, std::sqrt(3.0f));  // bounds computed on loading

    // Two textured cubes and an untextured one, placed by the float stack, seen from a camera off the axis.
    SetObjectTextures(1, -1, -1);
    BeginScene(60, 0.5f, 50);
    PlaceCamera(1, 2, 6);
    AimCamera(0, 0, 0);
    PushTransform();
    TranslateTransform(-1.5f, 0, 0);
    DrawObject(0, 0);
    EXPECT_EQ(g_scene3d->texture_setting, 1);
    PopTransform();
    PushTransform();
    TranslateTransform(1.5f, 0.5f, -1);
    ScaleTransform(0.5f, 0.75f, 0.5f);
    DrawObject(1, 0);
    DrawObject(1, 1);   // no such frame: nothing
    DrawObject(9, 0);   // no such object: nothing
    DrawObject(-1, 0);
    PopTransform();
    EXPECT_EQ(Pipeline().stack_depth, 0);
    // The hash is printed so that a mismatch shows the value this machine drew.
    const uint64_t hash = FrameHash();
    printf("scene frame hash %016llx\n", static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, 0xd744c7673a01d142ull);
    // The frame is not empty: textured and plain pixels were drawn.
    int drawn = 0;
    for (int i = 0; i < g_back_buffer.pixel_count; ++i) drawn += g_back_buffer.colour_buffer[i] != 0;
    EXPECT_GT(drawn, 5000);
}

TEST_F(Scene, BuildingCommandsMakeAnimatedObjectsFromStripsAndTriangles) {
    BeginObject(3);
    for (int f = 0; f < 2; ++f) {
        // NextObjectFrame starts frame 1 after frame 0's five vertices, and indices restart at 0,
        // as the returned values show.
        if (f == 1) NextObjectFrame();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(AddObjectVertex(static_cast<float>(i), (i % 2) * (1.0f + f), 0, 0, 0, 1, 0, 0, 0x0000FF), i);
    }
    // A strip of n vertices gives n - 2 triangles, with every second one's first two corners
    // swapped to keep the winding.
    AddObjectStrip(0, 5);  // (0,1,2) (2,1,3) (2,3,4)
    // From vertex 2 only vertices 2, 3 and 4 exist, so the huge count yields a single triangle.
    AddObjectStrip(2, 1000000000);  // bounded by the vertices that exist: only (2,3,4)
    AddObjectTriangle(0, 2, 4);
    ASSERT_EQ(EndObject(), 1);
    ASSERT_EQ(ObjectFrameCount(3), 2);
    const MeshObjectX& part = *g_scene3d->Object(3)->parts[0];
    const int expected[] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 2, 3, 4, 0, 2, 4};
    ASSERT_EQ(part.frames[1].CornerCount(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(part.frames[0].corners[i].x, static_cast<float>(expected[i])) << i;
        // Frame 1's odd vertices were placed at y = 2 rather than 1.
        EXPECT_EQ(part.frames[1].corners[i].y, (expected[i] % 2) * 2.0f) << i;
    }
    EXPECT_EQ(part.list_count, 2);
    // The vertices were given the colour 0x0000FF rather than -1, so the object's first list is
    // marked as coloured.
    EXPECT_EQ(Pipeline().lists[part.first_list].has_colors, 1);

    // Frames of different sizes, or triangles naming missing vertices, build nothing.
    BeginObject(4);
    AddObjectVertex(0, 0, 0, 0, 0, 1, 0, 0, -1);
    NextObjectFrame();
    // Frame 1 has no vertices while frame 0 has one, so nothing is built.
    EXPECT_EQ(EndObject(), 0);
    BeginObject(4);
    AddObjectVertex(0, 0, 0, 0, 0, 1, 0, 0, -1);
    // -1 names no vertex, so the object stays unbuilt and number 4 keeps no frames.
    AddObjectTriangle(0, 0, -1);
    EXPECT_EQ(EndObject(), 0);
    EXPECT_EQ(ObjectFrameCount(4), 0);
    // Without BeginObject, or for numbers outside the table, the commands do nothing.
    EXPECT_EQ(AddObjectVertex(0, 0, 0, 0, 0, 1, 0, 0, -1), -1);
    EXPECT_EQ(EndObject(), 0);
    // kMaxSceneObjects is one past the last valid number, just as -1 is one below the first.
    BeginObject(kMaxSceneObjects);
    EXPECT_EQ(AddObjectVertex(0, 0, 0, 0, 0, 1, 0, 0, -1), -1);
    EXPECT_EQ(EndObject(), 0);
    BeginObject(-1);
    EXPECT_EQ(EndObject(), 0);
}

TEST_F(Scene, ObjectsSaveAndLoadByNumber) {
    BuildTriangles(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Object 5 was never built, so saving it returns 0.
    EXPECT_EQ(SaveObject(2, "tri.qxm"), 1);
    EXPECT_EQ(SaveObject(5, "none.qxm"), 0);
    EXPECT_EQ(LoadObject(7, "tri.qxm"), 1);
    // A ray from (0.25, 0.25, 5) along -z meets the reloaded triangle in the plane z = 0 at
    // distance 5.
    EXPECT_FLOAT_EQ(RayHitsObject(7, 0, 0.25f, 0.25f, 5, 0, 0, -1), 5);
    FreeObject(7);
    EXPECT_EQ(ObjectFrameCount(7), 0);
    EXPECT_EQ(LoadObject(-3, "tri.qxm"), 0);
    EXPECT_EQ(LoadObject(kMaxSceneObjects, "tri.qxm"), 0);
    EXPECT_EQ(LoadObject(2, "missing.qxm"), 0);
    EXPECT_EQ(ObjectFrameCount(2), 0);  // a failed load leaves the object empty
    // A number far outside the table is ignored.
    FreeObject(123456);
    SetObjectTextures(-1, 0, 0);
}

TEST_F(Scene, PushAndPopMoveBothStacksTogetherWithinTheirLimits) {
    BeginScene(60, 1, 10);
    // Twenty pushes stop at kMaxTransformDepth on both stacks.
    for (int i = 0; i < 20; ++i) PushTransform();
    EXPECT_EQ(g_scene3d->depth, kMaxTransformDepth);
    EXPECT_EQ(Pipeline().stack_depth, kMaxTransformDepth);
    BuildTriangles(0, {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}});
    DrawObject(0, 0);  // still room for its own level
    EXPECT_EQ(Pipeline().stack_depth, kMaxTransformDepth);
    TranslateTransform(1, 2, 3);
    // The pops likewise stop at 0, so the surplus pops have no effect.
    for (int i = 0; i < 20; ++i) PopTransform();
    EXPECT_EQ(g_scene3d->depth, 0);
    EXPECT_EQ(Pipeline().stack_depth, 0);
    // The product of the levels places objects: a translation inside a scale.
    ScaleTransform(2, 2, 2);
    PushTransform();
    TranslateTransform(1, 0, 0);
    // The outer scale of 2 doubles the inner translation of 1, so element 12, the x translation,
    // reads 2.
    EXPECT_EQ(g_scene3d->WorldMatrix().m[12], 2.0f);
    EXPECT_EQ(g_scene3d->WorldMatrix().m[0], 2.0f);
    PopTransform();
    // Popping drops the translation but keeps the scale; ResetTransform then clears the scale as
    // well.
    EXPECT_EQ(g_scene3d->WorldMatrix().m[12], 0.0f);
    ResetTransform();
    EXPECT_EQ(g_scene3d->WorldMatrix().m[0], 1.0f);
}

TEST_F(Scene, LightsAreStoredOnlyAndOutOfRangeLightsIgnored) {
    SetLight(2, 1, 2, 3, 0x123456);
    // A non-zero enable value is stored as 1.
    EnableLight(2, 5);
    SetAmbientLight(0x010203);
    // Lights 8 and -1 lie outside the table and change nothing.
    SetLight(8, 0, 0, 0, 0);
    EnableLight(-1, 1);
    EXPECT_EQ(g_scene3d->lights[2].colour, 0x123456);
    EXPECT_EQ(g_scene3d->lights[2].position[2], 3.0f);
    EXPECT_EQ(g_scene3d->lights[2].enabled, 1);
    EXPECT_EQ(g_scene3d->ambient_colour, 0x010203);
}

}  // namespace
