// Reading Wavefront OBJ files into mesh frames: positions ("v", with an optional r g b after x y z), texture
// coordinates ("vt"), normals ("vn") and faces ("f") of any number of corners, fanned into triangles. Indices
// may be negative (counted back from the last one read). Other statements (objects, groups, materials,
// smoothing, lines, points) are skipped. Corners without a normal get their triangle's face normal.
#pragma once

#include <string>
#include <vector>

#include "scene3d/mesh.h"

struct ObjProblem {
    int line = 0;  // 0 for a problem with the whole file
    std::string message;
};

// Reads OBJ text into one frame. False on the first malformed line, described in problem.
bool ReadObjFrame(const std::string& text, MeshFrame& frame, ObjProblem& problem);
// Joins frames read from several OBJ files into one object: every frame must have the same number of
// corners. Texture coordinates come from the first frame; colours from "v" lines become the palette.
bool JoinObjFrames(std::vector<MeshFrame>& frames, MeshObject& object, std::string& problem);
