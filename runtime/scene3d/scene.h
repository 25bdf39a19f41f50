// Dovadaza3D: the 3D scene. It owns the table of 3D objects (numbered 0 .. kMaxSceneObjects - 1, each a list
// of compiled mesh parts and two picture numbers as textures), the camera, the stored light settings, a float
// transform stack that places objects in the world, and the object being built by the building commands.
//
// How the two matrix stacks meet: the pipeline's model-view matrix holds the camera (set by BeginScene and the
// camera commands); the float stack holds where objects stand in the world (PushTransform, TranslateTransform,
// RotateTransform, ScaleTransform, PopTransform). Push and pop move both stacks together, so their depths
// always match; DrawObject multiplies the float stack's product onto the camera for the time of one draw, and
// the collision tests (scene3d/collision.h) carry their queries into object space with the same product.
//
// Every command takes object, frame and picture numbers as given by the game: numbers outside the tables are
// ignored (commands that answer give 0). Textures are pictures of the picture store, bound when an object is
// drawn; only the first of an object's two textures is drawn (the pipeline has one texture unit).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/mesh.h"
#include "text/basic_string.h"

class RevuDIVavuduri;

constexpr int32_t kMaxSceneObjects = 65536;
constexpr int32_t kSceneLightCount = 8;
// Levels the float stack can be pushed to. The pipeline's stack holds 16 matrices; DrawObject needs one more
// level of its own above the deepest one pushed here.
constexpr int32_t kMaxTransformDepth = 14;

struct SceneObject {
    std::vector<std::unique_ptr<MeshObjectX>> parts;
    int32_t part_count = 0;
    int32_t texture_a = -1;  // picture numbers; -1: none
    int32_t texture_b = -1;
};

struct SceneLight {
    int32_t enabled = 0;
    float position[3] = {0, 0, 1};
    int32_t colour = 0xFFFFFF;
};

// A 4 x 4 float matrix, column-major (element (row, col) at col*4+row) as MultiplyMatrix takes it.
struct FloatMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
// a x b.
FloatMatrix MultiplyFloatMatrices(const FloatMatrix& a, const FloatMatrix& b);

class Dovadaza3D {
public:
    explicit Dovadaza3D(RevuDIVavuduri* video);
    virtual ~Dovadaza3D();
    Dovadaza3D(const Dovadaza3D&) = delete;
    Dovadaza3D& operator=(const Dovadaza3D&) = delete;

    // The object, or null for a number outside the table or not yet used.
    SceneObject* Object(int32_t number);
    // The object, created (empty) if needed; null for a number outside 0 .. kMaxSceneObjects - 1.
    SceneObject* ObjectForWriting(int32_t number);
    // The product of the float stack, brought up to date when the stack changed.
    const FloatMatrix& WorldMatrix();
    void MarkTransformChanged() { world_dirty = true; }

    RevuDIVavuduri* video;
    std::vector<SceneObject> objects;  // grows in steps of 128, at least 512
    // Camera.
    float fov_tan = 0;
    float near_plane = 1, far_plane = 100;
    float eye[3] = {0, 0, 0};
    float look[3] = {0, 0, -1};
    float up[3] = {0, 1, 0};
    // Float transform stack: levels[0 .. depth], each a local matrix; their product places objects.
    FloatMatrix levels[kMaxTransformDepth + 1];
    int32_t depth = 0;
    FloatMatrix world;
    bool world_dirty = false;
    // Lights (stored only: the pipeline draws without lighting).
    SceneLight lights[kSceneLightCount];
    int32_t ambient_colour = 0x404040;
    // Per-frame flags: frame_flag is set by BeginScene and cleared by the presentation; texture_setting is the
    // picture bound by the last DrawObject plus one (0: none), cleared by the presentation too.
    int32_t frame_flag = 0;
    int32_t texture_setting = 0;
    // The object being built (-1: none) and what has been given for it so far.
    int32_t building_object = -1;
    std::vector<std::vector<MeshCorner>> building_frames;  // vertices of each frame
    std::vector<int32_t> building_triangles;                // vertex indices, three per triangle
    bool building_failed = false;
};

extern Dovadaza3D* g_scene3d;

// Objects from files.
int32_t LoadObject(int32_t object, const BasicString& path);  // 1 on success (compiled, bounded)
int32_t SaveObject(int32_t object, const BasicString& path);  // writes the first part as a binary QXM file
void FreeObject(int32_t object);
int32_t ObjectFrameCount(int32_t object);
void SetObjectTextures(int32_t object, int32_t texture_a, int32_t texture_b);

// Building an object at run time: BeginObject, then vertices and triangles (for an animated object, a
// NextObjectFrame before the vertices of each further frame: every frame gives the same number of vertices and
// shares the triangles), then EndObject, which compiles the object and computes its bounds.
void BeginObject(int32_t object);
// Adds a vertex to the current frame; returns its number in the frame (-1 when not building).
int32_t AddObjectVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v, int32_t colour);
// Adds the triangle of three vertex numbers.
void AddObjectTriangle(int32_t a, int32_t b, int32_t c);
// Adds the triangles of a strip over the vertices first .. first + count - 1, keeping the first one's winding.
void AddObjectStrip(int32_t first, int32_t count);
void NextObjectFrame();
// 1 when the object was built; 0 when a triangle names a missing vertex or the frames differ in size.
int32_t EndObject();

// The float stack (mirrored by the pipeline's stack). Rotations are in degrees about the given axis.
void PushTransform();
void PopTransform();
void TranslateTransform(float x, float y, float z);
void RotateTransform(float degrees, float axis_x, float axis_y, float axis_z);
void ScaleTransform(float x, float y, float z);
void ResetTransform();

// Applies the stored camera to the pipeline's current model-view matrix (BeginScene and the camera commands
// call it).
void ApplySceneCamera();
// The camera: its position, the point it looks at (or the direction it looks in) and its up vector. Each
// applies the camera to the pipeline's current model-view matrix at once.
void PlaceCamera(float x, float y, float z);
void AimCamera(float target_x, float target_y, float target_z);
void PointCamera(float dx, float dy, float dz);
void SetCameraUp(float x, float y, float z);

// Lights 0 .. 7: stored for the game to read back; nothing is lit.
void SetLight(int32_t light, float x, float y, float z, int32_t colour);
void EnableLight(int32_t light, int32_t on);
void SetAmbientLight(int32_t colour);
