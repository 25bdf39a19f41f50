// Collision tests against 3D objects: a sphere, a box or a ray against the triangles of one animation frame,
// and a sphere against a box, all placed by the scene's float transform stack.
//
// Each query is carried into the object's own coordinates with the rigid inverse of the current
// object-to-world matrix (transposed rotation, translation mapped back; a scale is not undone, so transforms
// used for collisions should not scale) and tested there in single precision, after a cheap rejection by the
// frame's bounding sphere. Object and frame numbers arrive as numbers and are truncated; a missing object or
// frame, or a frame of fewer than 3 corners, answers 0. With debug_mode set, the three object tests also draw
// the shape they tested: green for a hit, red for a miss.
#pragma once

#include <cstdint>

#include "scene3d/mesh.h"

int32_t SphereHitsObject(float object, float frame, float radius, float x, float y, float z);
// The box has its centre at (x, y, z) and full sizes along the world axes.
int32_t BoxHitsObject(float object, float frame, float x, float y, float z, float width, float height, float depth);
// The signed distance along the ray to the nearest hit in front of its origin, else to the nearest behind it
// (negative), else 0. The direction's length does not matter.
float RayHitsObject(float object, float frame, float x, float y, float z, float dx, float dy, float dz);
// The sphere against the box of the given full sizes centred on the origin of the current object transform.
int32_t SphereHitsBox(float x, float y, float z, float radius, float width, float height, float depth);

// The tests on one frame in object space, for the commands above, the benchmarks and the tests.
bool SphereHitsFrame(const MeshFrame& frame, float radius, const float centre[3]);
bool BoxHitsFrame(const MeshFrame& frame, const float centre[3], const float half_axes[3][3]);
float RayHitsFrame(const MeshFrame& frame, const float origin[3], const float direction[3]);
// The angle-sum rule: q is inside the polygon when the angles its corners make at q add up to a full turn (2 pi
// less 1e-4, so that points exactly inside pass whatever the rounding).
bool PointInPolygonByAngles(const float q[3], const float (*corners)[3], int32_t count);
