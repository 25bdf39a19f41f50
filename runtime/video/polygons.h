// Pictures and polygons drawn through the 3D pipeline: animation frames turned, zoomed or stretched as
// textured quads, and free polygons (flat or textured triangle fans) collected vertex by vertex.
//
// Positions are the pixel coordinates of the orthographic projection that SetViewport gives the pipeline
// (origin at the viewport's top-left corner, y downwards). A picture bound as the polygon texture is handed to
// the pipeline by pointer; the picture store withdraws it when it frees the pixels. The pipeline repeats
// textures, so texture coordinates past a picture's edge (frames past the strip) wrap inside it.
//
// The fan is drawn with the pipeline's face culling as SetViewport leaves it: fans whose corners run
// clockwise on the screen are not drawn.
#pragma once

#include <cstdint>

// One vertex of the polygon list, in the interleaved layout DrawArrays reads (no z, no normals, padded tail).
struct PolygonVertex {
    float x, y;
    float u, v;     // normalised texture coordinates; 0 without a texture
    float r, g, b;  // 0 .. 1.0
    float a;        // 0 for the transparent colour, else the alpha magnitude; carried, not drawn
};
static_assert(sizeof(PolygonVertex) == 8 * sizeof(float), "DrawArrays reads eight floats per vertex");

struct PolygonState {
    int32_t texture = -1;  // picture number bound as texture, negative for none
    PolygonVertex* vertices = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// The vertex list never holds more than this: the pipeline draws no batch of more than 2^22 indices, and a
// fan of n vertices has 3 x (n - 2). Further vertices are dropped, so that the fan still draws.
constexpr int32_t kMaxPolygonVertices = (1 << 22) / 3 + 2;

const PolygonState& Polygon();

// One frame of an animation strip as a quad turned by `angle` degrees and zoomed about the frame's centre,
// its top-left corner at (x, y) when unturned and unzoomed.
void RenderAnimFrameRotatedScaled(int32_t number, int32_t frame, float x, float y, float angle, float zoom);
// One frame of an animation strip stretched over the w x h rectangle at (x, y).
void RenderAnimFrameStretched(int32_t number, int32_t frame, float x, float y, float w, float h);

// Starts a new fan; `texture` is a picture number, or negative for a flat polygon.
void BeginPolygon(int32_t texture);
// Adds a vertex at (x, y) with the picture position (u, v) in pixels and a colour 0x00BBGGRR that tints it.
void AddPolygonVertex(int32_t x, int32_t y, int32_t u, int32_t v, int32_t colour);
// Draws the fan of every vertex added since BeginPolygon; more vertices extend the same fan.
void EndPolygon();

// Frees the vertex list (at program exit).
void ReleasePolygonState();
