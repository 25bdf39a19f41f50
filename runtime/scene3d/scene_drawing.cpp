// Starting a frame's 3D drawing, scene description files and drawing objects.
#include "scene3d/scene_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "files/case_paths.h"
#include "files/ini_files.h"
#include "frame/program.h"
#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"
#include "video/back_buffer.h"
#include "video/image_files.h"
#include "video/screen.h"
#include "video/sprite.h"

namespace {

// Scene files hold at most this many textures and objects.
constexpr int64_t kMaxSceneFileEntries = 65536;

// The folder part of a path, up to and including its last '/' or '\'.
std::string FolderOf(const char* path) {
    const std::string text(path);
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

// An integer value of a scene file: "NO_DATA" and anything not a number give 0.
int64_t SceneInteger(const IniTable& table, const char* section, const std::string& key) {
    const BasicString* value = FindIniValue(table, section, key.c_str());
    if (value == nullptr) return 0;
    char* end = nullptr;
    const long long number = strtoll(value->c_str(), &end, 10);
    return end == value->c_str() ? 0 : number;
}

std::string SceneName(const IniTable& table, const char* section, const std::string& key) {
    const BasicString* value = FindIniValue(table, section, key.c_str());
    return value == nullptr ? std::string() : std::string(value->c_str());
}

// Loads a picture into a numbered slot of the picture store; true when it holds a picture afterwards.
bool LoadTexture(const std::string& path, int32_t picture) {
    if (NumberedSlot(picture) == nullptr) return false;
    // The picture readers open disk names exactly as given, so the case is corrected here first (pack files
    // are found by the picture loader's own request).
    BasicString name(path.c_str()), corrected;
    if (FindCaseInsensitive(name, corrected)) name = corrected;
    LoadSpriteImage(name, picture);
    const SpriteSlot* slot = NumberedSlot(picture);
    return slot != nullptr && slot->pixels != nullptr && slot->width > 0;
}

bool LoadSceneFile(const BasicString& path) {
    IniTable table;
    LoadIniTable(table, path);
    if (table.file_name.empty()) return false;
    const std::string folder = FolderOf(path.c_str());
    const int64_t texture_count = SceneInteger(table, "textures", "count");
    const int64_t object_count = SceneInteger(table, "objects", "count");
    if (texture_count < 0 || texture_count > kMaxSceneFileEntries || object_count < 0 ||
        object_count > kMaxSceneFileEntries) {
        printf("scene file: counts out of range in %s\n", path.c_str());
        return false;
    }
    for (int64_t k = 1; k <= texture_count; ++k) {
        const std::string name = SceneName(table, "textures", std::to_string(k));
        if (name.empty() || !LoadTexture(folder + name, static_cast<int32_t>(k - 1))) {
            printf("scene file: texture %lld (%s) not loaded\n", static_cast<long long>(k), name.c_str());
            return false;
        }
    }
    for (int64_t k = 1; k <= object_count; ++k) {
        const std::string name = SceneName(table, "objects", std::to_string(k));
        const int32_t number = static_cast<int32_t>(k - 1);
        if (name.empty() || !LoadObject(number, BasicString((folder + name).c_str()))) {
            printf("scene file: object %lld (%s) not loaded\n", static_cast<long long>(k), name.c_str());
            return false;
        }
        const int64_t texture_a = SceneInteger(table, "objects", std::to_string(k) + "ta");
        const int64_t texture_b = SceneInteger(table, "objects", std::to_string(k) + "tb");
        SetObjectTextures(number, static_cast<int32_t>(std::max<int64_t>(-1, std::min<int64_t>(texture_a, INT32_MAX))),
                          static_cast<int32_t>(std::max<int64_t>(-1, std::min<int64_t>(texture_b, INT32_MAX))));
    }
    return true;
}

}  // namespace

bool LoadScene(const BasicString& path) {
    if (g_scene3d == nullptr) return false;
    try {
        return LoadSceneFile(path);
    } catch (const std::bad_alloc&) {
        RaiseRuntimeError(kErrorChannelNumberOrAllocation);
        return false;
    }
}

void DrawObject(int32_t object, int32_t frame) {
    if (g_scene3d == nullptr) return;
    SceneObject* found = g_scene3d->Object(object);
    if (found == nullptr || found->part_count == 0 || frame < 0) return;
    const SpriteSlot* picture = found->texture_a >= 0 ? NumberedSlot(found->texture_a) : nullptr;
    if (picture != nullptr && picture->pixels != nullptr) {
        BindTexture(picture->pixels, picture->width, picture->height);
        SetColorKey(picture->key565, picture->has_key_pixels != 0);
        g_scene3d->texture_setting = found->texture_a + 1;
    } else {
        BindTexture(nullptr, 0, 0);
        g_scene3d->texture_setting = 0;
    }
    PushMatrix();
    MultiplyMatrix(g_scene3d->WorldMatrix().m);
    for (const auto& part : found->parts)
        if (part != nullptr && frame < part->list_count) CallDrawLists(part->first_list + frame, 1);
    PopMatrix();
}

void BeginScene(float fov_degrees, float near_plane, float far_plane) {
    if (g_scene3d == nullptr) return;
    Dovadaza3D& scene = *g_scene3d;
    // A view cone five degrees wider than the projection, for the game's own visibility tests. From 89 degrees
    // on the angle is 1.553343 radians, so that every fov of 84 degrees or more gives the same tan(89 degrees).
    const float widened = fov_degrees + 5;
    const float radians = widened >= 89 ? 1.553343f : widened * 0.017453f;
    scene.fov_tan = std::tan(radians);
    scene.near_plane = near_plane;
    scene.far_plane = far_plane;
    int32_t width = 0, height = 0;
    GetScreenSize(width, height);
    SetPerspective(fov_degrees, height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 0, near_plane,
                   far_plane);
    EnableDepthTest(true);
    g_back_buffer.depth_dirty = 1;
    for (FloatMatrix& level : scene.levels) level = FloatMatrix();
    scene.depth = 0;
    scene.world = FloatMatrix();
    scene.world_dirty = false;
    scene.frame_flag = 1;
    scene.texture_setting = 0;
    SetCullFace(0);
    const float eye[3] = {0, 0, 0}, look[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        scene.eye[i] = eye[i];
        scene.look[i] = look[i];
        scene.up[i] = up[i];
    }
    while (Pipeline().stack_depth > 0) PopMatrix();
    ApplySceneCamera();
}
