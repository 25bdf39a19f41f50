// The scene commands that meet the screen and the picture store: starting a frame's 3D drawing over the
// screen, loading scene description files (pictures and meshes at once), and drawing objects with their
// pictures as textures. The scene object itself, its objects, transforms and camera are in scene3d/scene.h.
#pragma once

#include <cstdint>

#include "scene3d/scene.h"
#include "text/basic_string.h"

// Starts the 3D drawing of a frame: perspective projection of the given vertical view angle over the screen,
// the depth test on, no face culling, the float stack reset to the identity and the camera at the origin
// looking down -z with y up (move it with the camera commands after this), and fresh depth values for the next
// frame.
void BeginScene(float fov_degrees, float near_plane, float far_plane);
// Loads a scene description file (an INI file): texture k of [textures] into picture k - 1, object k of
// [objects] from its QXM file into object k - 1 with the textures "<k>ta" and "<k>tb". Names are relative to
// the scene file's folder. False when the file is missing, names a file that cannot be loaded or has counts
// out of range; objects loaded before the failure stay loaded.
bool LoadScene(const BasicString& path);
// Draws a frame of an object placed by the float stack, textured with its first picture.
void DrawObject(int32_t object, int32_t frame);

