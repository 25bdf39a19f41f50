// Matrix and view commands of the 3D pipeline: the projection matrix, the model-view stack of 16 matrices,
// the viewport, the depth range and face culling. Float arguments are converted to 16.16 at once; all matrix
// arithmetic is fixed point. Matrices are 16 int32 in row-major order (element (row, col) at row*4+col) acting
// on column vectors, so the translation sits in elements 3, 7 and 11.
#pragma once

#include <cstdint>

// Current model-view matrix := identity.
void LoadIdentity();
// Copies the current matrix one level up. The stack holds 16 matrices: a push at depth 15 is refused and
// the depth stays 15.
void PushMatrix();
// Back one level; nothing at depth 0.
void PopMatrix();
// Current := current x M, with m given column-major (element (row, col) at col*4+row), as in OpenGL.
void MultiplyMatrix(const float m[16]);
// Multiplies the current matrix by the camera rotation (rows s, u, -f) and a translation by -eye.
void LookAt(float eye_x, float eye_y, float eye_z, float centre_x, float centre_y, float centre_z, float up_x,
            float up_y, float up_z);
// The standard perspective projection; the identity when far = near, the half angle's sine is 0 or aspect is 0.
void SetPerspective(float fovy_degrees, float aspect, float near_plane, float far_plane);
// Orthographic projection over integer edges. An empty extent (right = left, top = bottom or far = near)
// makes the projection the identity.
void SetOrtho(int32_t left, int32_t right, int32_t bottom, int32_t top, float near_plane, float far_plane);
// Perspective projection from the frustum's edges; the identity when an extent is 0.
void SetFrustum(float left, float right, float bottom, float top, float near_plane, float far_plane);
// Viewport centre (x + w/2, y + h/2), half sizes w/2 and h/2 (integer halves), clip rectangle (x, y, w, h)
// kept inside the render target.
void SetPipelineViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// depth_offset := (near + far) / 2, depth_scale := (far - near) / 2.
void SetDepthRange(int32_t near_value, int32_t far_value);
// 1028 drops triangles running clockwise on the screen, 1029 those running counter-clockwise, any other
// value none (screen y grows downwards).
void SetCullFace(int32_t mode);
