// The 3D scene: the object table, the camera, the float transform stack, the building commands and the stored
// lights.
#include "scene3d/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "frame/program.h"
#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"

// The scene every function below acts on; each of them returns at once (with 0 or -1 where a value
// is expected) while it is null.
Dovadaza3D* g_scene3d = nullptr;

namespace {

// Table growth in ObjectForWriting: the first growth gives kObjectMinimum slots, and a larger need
// rounds up past it in steps of 128. For example, object 600 needs 601 slots, and 128 * (601 / 128
// + 1) = 640 are allocated.
constexpr size_t kObjectGrowStep = 128;
constexpr size_t kObjectMinimum = 512;

bool Finite(float value) { return std::isfinite(value); }

// Multiplies the top level of the float stack by m.
void MultiplyTop(const FloatMatrix& m) {
    // The new matrix goes on the right (top = top * m), so with column vectors it acts on points
    // before the transforms already in this level.
    if (g_scene3d == nullptr) return;
    FloatMatrix& top = g_scene3d->levels[g_scene3d->depth];
    top = MultiplyFloatMatrices(top, m);
    g_scene3d->MarkTransformChanged();
}

// Replaces the object's parts by one compiled, bounded mesh.
void SetSinglePart(SceneObject& object, std::unique_ptr<MeshObjectX> part) {
    // The mesh is compiled and bounded before the object's old parts are dropped, so an exception
    // thrown there leaves the parts untouched.
    CompileMesh(*part);
    ComputeBounds(*part);
    object.parts.clear();
    object.parts.push_back(std::move(part));
    object.part_count = 1;
}

}  // namespace

// Replaces the current pipeline matrix with a view from eye toward eye + look, because look is
// stored as a direction rather than a target point.
void ApplySceneCamera() {
    if (g_scene3d == nullptr) return;
    const Dovadaza3D& scene = *g_scene3d;
    LoadIdentity();
    LookAt(scene.eye[0], scene.eye[1], scene.eye[2], scene.eye[0] + scene.look[0], scene.eye[1] + scene.look[1],
           scene.eye[2] + scene.look[2], scene.up[0], scene.up[1], scene.up[2]);
}

// Matrices are column-major (element row r, column c at m[c * 4 + r]). out = a * b, so out(r, c)
// is the sum over k of a(r, k) * b(k, c).
FloatMatrix MultiplyFloatMatrices(const FloatMatrix& a, const FloatMatrix& b) {
    FloatMatrix out;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            out.m[col * 4 + row] = sum;
        }
    return out;
}

Dovadaza3D::Dovadaza3D(RevuDIVavuduri* video) : video(video) {}

Dovadaza3D::~Dovadaza3D() = default;

// A lookup only: it never grows the table, and it gives null for any number outside the current
// size.
SceneObject* Dovadaza3D::Object(int32_t number) {
    if (number < 0 || static_cast<size_t>(number) >= objects.size()) return nullptr;
    return &objects[static_cast<size_t>(number)];
}

// Grows the table so that number is valid, and gives null past kMaxSceneObjects or when memory
// runs out. Growing reallocates the vector, so pointers returned by earlier calls may no longer be
// valid.
SceneObject* Dovadaza3D::ObjectForWriting(int32_t number) {
    if (number < 0 || number >= kMaxSceneObjects) return nullptr;
    const size_t needed = static_cast<size_t>(number) + 1;
    if (needed > objects.size()) {
        size_t capacity = kObjectMinimum;
        if (needed > capacity) capacity = kObjectGrowStep * (needed / kObjectGrowStep + 1);
        try {
            objects.resize(capacity);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return &objects[static_cast<size_t>(number)];
}

// The world matrix is levels[0] * levels[1] * ... * levels[depth]. It is rebuilt only while
// world_dirty is set and cached after that.
const FloatMatrix& Dovadaza3D::WorldMatrix() {
    if (world_dirty) {
        world = levels[0];
        for (int32_t i = 1; i <= depth; ++i) world = MultiplyFloatMatrices(world, levels[i]);
        world_dirty = false;
    }
    return world;
}

int32_t LoadObject(int32_t object, const BasicString& path) {
    if (g_scene3d == nullptr) return 0;
    SceneObject* target = g_scene3d->ObjectForWriting(object);
    if (target == nullptr) return 0;
    std::unique_ptr<MeshObjectX> part(new (std::nothrow) MeshObjectX);
    // The old parts are dropped before the file is read, so a failed load leaves the object empty
    // rather than as it was.
    target->parts.clear();
    target->part_count = 0;
    if (part == nullptr || !LoadMeshFile(*part, path)) return 0;
    try {
        SetSinglePart(*target, std::move(part));
    } catch (const std::bad_alloc&) {
        // Only an allocation failure while compiling raises a runtime error; a bad or missing file
        // just returns 0.
        RaiseRuntimeError(kErrorChannelNumberOrAllocation);
        return 0;
    }
    return 1;
}

int32_t SaveObject(int32_t object, const BasicString& path) {
    if (g_scene3d == nullptr) return 0;
    SceneObject* found = g_scene3d->Object(object);
    // Only the first part is written.
    if (found == nullptr || found->part_count == 0 || found->parts[0] == nullptr) return 0;
    return SaveMeshFile(*found->parts[0], path) ? 1 : 0;
}

void FreeObject(int32_t object) {
    if (g_scene3d == nullptr) return;
    SceneObject* found = g_scene3d->Object(object);
    // Resets the slot to a default object; the table never shrinks.
    if (found != nullptr) *found = SceneObject();
}

int32_t ObjectFrameCount(int32_t object) {
    if (g_scene3d == nullptr) return 0;
    SceneObject* found = g_scene3d->Object(object);
    if (found == nullptr || found->part_count == 0 || found->parts[0] == nullptr) return 0;
    return found->parts[0]->FrameCount();
}

void SetObjectTextures(int32_t object, int32_t texture_a, int32_t texture_b) {
    if (g_scene3d == nullptr) return;
    // Uses ObjectForWriting, so textures can be set on a number before anything is loaded into it.
    SceneObject* target = g_scene3d->ObjectForWriting(object);
    if (target == nullptr) return;
    target->texture_a = texture_a;
    target->texture_b = texture_b;
}

// ---------------------------------------------------------------------------------------------------------
// Building

void BeginObject(int32_t object) {
    if (g_scene3d == nullptr) return;
    Dovadaza3D& scene = *g_scene3d;
    scene.building_frames.clear();
    scene.building_triangles.clear();
    scene.building_failed = false;
    // An out-of-range number sets building_object to -1. Every later building call is then ignored
    // and EndObject returns 0.
    scene.building_object = (object >= 0 && object < kMaxSceneObjects) ? object : -1;
    // Starts the first frame; EndObject relies on frames[0] existing.
    if (scene.building_object >= 0) scene.building_frames.emplace_back();
}

int32_t AddObjectVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v, int32_t colour) {
    if (g_scene3d == nullptr || g_scene3d->building_object < 0) return -1;
    std::vector<MeshCorner>& frame = g_scene3d->building_frames.back();
    // The limit applies to the current frame; EndObject checks the total over all frames.
    if (static_cast<int64_t>(frame.size()) >= kMaxMeshCorners) {
        g_scene3d->building_failed = true;
        return -1;
    }
    MeshCorner corner;
    corner.x = x;
    corner.y = y;
    corner.z = z;
    corner.nx = nx;
    corner.ny = ny;
    corner.nz = nz;
    corner.u = u;
    corner.v = v;
    // The int is reinterpreted as unsigned, so -1 becomes kNoColour.
    SetCornerColour(corner, static_cast<uint32_t>(colour));
    try {
        frame.push_back(corner);
    } catch (const std::bad_alloc&) {
        g_scene3d->building_failed = true;
        return -1;
    }
    // The index is counted within the current frame, so each frame's vertices are numbered from 0.
    return static_cast<int32_t>(frame.size() - 1);
}

void AddObjectTriangle(int32_t a, int32_t b, int32_t c) {
    if (g_scene3d == nullptr || g_scene3d->building_object < 0) return;
    std::vector<int32_t>& triangles = g_scene3d->building_triangles;
    // Indices are not checked here; EndObject checks them against the vertex count.
    if (static_cast<int64_t>(triangles.size()) + 3 > kMaxMeshCorners) {
        g_scene3d->building_failed = true;
        return;
    }
    try {
        triangles.insert(triangles.end(), {a, b, c});
    } catch (const std::bad_alloc&) {
        g_scene3d->building_failed = true;
    }
}

void AddObjectStrip(int32_t first, int32_t count) {
    if (g_scene3d == nullptr || g_scene3d->building_object < 0) return;
    // Only vertices that exist can be named, so the loop is bounded by the frame's size, not by count.
    const int64_t available = static_cast<int64_t>(g_scene3d->building_frames.back().size());
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(first) + count, available);
    // The winding alternates so that every triangle of the strip faces the same way. For first 0
    // and count 5 (with at least 5 vertices), the triangles are (0,1,2), (2,1,3) and (2,3,4),
    // which is count - 2 triangles.
    for (int64_t k = first; k + 2 < last; ++k) {
        const int32_t i = static_cast<int32_t>(k);
        if ((k - first) % 2 == 0)
            AddObjectTriangle(i, i + 1, i + 2);
        else
            AddObjectTriangle(i + 1, i, i + 2);
    }
}

void NextObjectFrame() {
    if (g_scene3d == nullptr || g_scene3d->building_object < 0) return;
    try {
        // Vertex numbering restarts at 0 in the new frame, and the same triangle indices are
        // applied to every frame.
        g_scene3d->building_frames.emplace_back();
    } catch (const std::bad_alloc&) {
        g_scene3d->building_failed = true;
    }
}

int32_t EndObject() {
    if (g_scene3d == nullptr || g_scene3d->building_object < 0) return 0;
    Dovadaza3D& scene = *g_scene3d;
    const int32_t number = scene.building_object;
    scene.building_object = -1;
    std::vector<std::vector<MeshCorner>> frames;
    std::vector<int32_t> triangles;
    // The building state is moved out before any check, so it is left empty whatever the result.
    frames.swap(scene.building_frames);
    triangles.swap(scene.building_triangles);
    // Any vertex, triangle or frame that failed to be added makes the whole object fail, without
    // raising an error.
    if (scene.building_failed) return 0;
    const size_t vertex_count = frames[0].size();
    for (const auto& frame : frames)
        if (frame.size() != vertex_count) return 0;
    for (int32_t index : triangles)
        if (index < 0 || static_cast<size_t>(index) >= vertex_count) return 0;
    // Each frame gets one corner per triangle index. For example, 3 frames with 2 triangles (6
    // indices) give 18 corners.
    if (static_cast<int64_t>(frames.size()) * static_cast<int64_t>(triangles.size()) > kMaxMeshCorners) return 0;
    SceneObject* target = scene.ObjectForWriting(number);
    if (target == nullptr) return 0;
    try {
        // Plain new is used here, so running out of memory throws and reaches the handler below.
        std::unique_ptr<MeshObjectX> part(new MeshObjectX);
        part->frames.resize(frames.size());
        for (size_t f = 0; f < frames.size(); ++f) {
            std::vector<MeshCorner>& corners = part->frames[f].corners;
            corners.reserve(triangles.size());
            // Indices are resolved into corners, so a vertex shared by several triangles is copied
            // once per use.
            for (int32_t index : triangles) corners.push_back(frames[f][static_cast<size_t>(index)]);
        }
        SetSinglePart(*target, std::move(part));
    } catch (const std::bad_alloc&) {
        RaiseRuntimeError(kErrorChannelNumberOrAllocation);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Transforms

void PushTransform() {
    // At the maximum depth nothing is pushed, on either the scene stack or the pipeline stack, so
    // the two stay paired.
    if (g_scene3d == nullptr || g_scene3d->depth >= kMaxTransformDepth) return;
    Dovadaza3D& scene = *g_scene3d;
    ++scene.depth;
    // The new level starts from a default matrix, and later transforms build up from it.
    scene.levels[scene.depth] = FloatMatrix();
    PushMatrix();
}

void PopTransform() {
    // At depth 0 nothing is popped, so levels[0] is never discarded.
    if (g_scene3d == nullptr || g_scene3d->depth == 0) return;
    --g_scene3d->depth;
    g_scene3d->MarkTransformChanged();
    PopMatrix();
}

void TranslateTransform(float x, float y, float z) {
    FloatMatrix m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    MultiplyTop(m);
}

void RotateTransform(float degrees, float axis_x, float axis_y, float axis_z) {
    const float length = std::sqrt(axis_x * axis_x + axis_y * axis_y + axis_z * axis_z);
    // A zero or non-finite axis, or non-finite degrees, leaves the transform unchanged.
    if (!(length > 0) || !Finite(length) || !Finite(degrees)) return;
    const float x = axis_x / length, y = axis_y / length, z = axis_z / length;
    const double radians = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians)), t = 1 - c;
    FloatMatrix m;
    // This is the rotation about a unit axis by the given angle, written column-major. For
    // example, axis (0,0,1) at 90 degrees gives c = 0 and s = 1, so m[1] = 1 and m[4] = -1, which
    // turns the x axis into the y axis.
    m.m[0] = t * x * x + c;
    m.m[1] = t * x * y + s * z;
    m.m[2] = t * x * z - s * y;
    m.m[4] = t * x * y - s * z;
    m.m[5] = t * y * y + c;
    m.m[6] = t * y * z + s * x;
    m.m[8] = t * x * z + s * y;
    m.m[9] = t * y * z - s * x;
    m.m[10] = t * z * z + c;
    MultiplyTop(m);
}

void ScaleTransform(float x, float y, float z) {
    FloatMatrix m;
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    MultiplyTop(m);
}

void ResetTransform() {
    if (g_scene3d == nullptr) return;
    // Only the top level is reset; outer levels still apply.
    g_scene3d->levels[g_scene3d->depth] = FloatMatrix();
    g_scene3d->MarkTransformChanged();
}

// ---------------------------------------------------------------------------------------------------------
// Camera and lights

void PlaceCamera(float x, float y, float z) {
    if (g_scene3d == nullptr) return;
    g_scene3d->eye[0] = x;
    g_scene3d->eye[1] = y;
    g_scene3d->eye[2] = z;
    // The view direction is kept, so moving the eye carries its aim along with it.
    ApplySceneCamera();
}

void AimCamera(float target_x, float target_y, float target_z) {
    if (g_scene3d == nullptr) return;
    // The target becomes a direction from the current eye. A target equal to the eye gives a zero
    // direction, which PointCamera ignores.
    PointCamera(target_x - g_scene3d->eye[0], target_y - g_scene3d->eye[1], target_z - g_scene3d->eye[2]);
}

void PointCamera(float dx, float dy, float dz) {
    if (g_scene3d == nullptr) return;
    // A zero direction would leave the camera without a view; the old one is kept.
    if (dx == 0 && dy == 0 && dz == 0) return;
    g_scene3d->look[0] = dx;
    g_scene3d->look[1] = dy;
    g_scene3d->look[2] = dz;
    ApplySceneCamera();
}

void SetCameraUp(float x, float y, float z) {
    if (g_scene3d == nullptr) return;
    // The up vector is not checked.
    g_scene3d->up[0] = x;
    g_scene3d->up[1] = y;
    g_scene3d->up[2] = z;
    ApplySceneCamera();
}

void SetLight(int32_t light, float x, float y, float z, int32_t colour) {
    // Light values are only stored; numbers outside 0 .. kSceneLightCount - 1 are ignored.
    if (g_scene3d == nullptr || light < 0 || light >= kSceneLightCount) return;
    SceneLight& target = g_scene3d->lights[light];
    target.position[0] = x;
    target.position[1] = y;
    target.position[2] = z;
    target.colour = colour;
}

void EnableLight(int32_t light, int32_t on) {
    if (g_scene3d == nullptr || light < 0 || light >= kSceneLightCount) return;
    // Any nonzero value switches the light on.
    g_scene3d->lights[light].enabled = on != 0;
}

void SetAmbientLight(int32_t colour) {
    if (g_scene3d != nullptr) g_scene3d->ambient_colour = colour;
}
