// The 3D pipeline's state and drawing commands: the render target handed over by the BackBuffer, the depth
// test, the texture and its colour key, DrawArrays with its batches, and recorded draw lists.
//
// One global pipeline serves the whole program: a swr::RasterizerSubdivAffine (rasterizer.h) with its vertex
// processor, the matrices (matrices.h), the bound texture and the draw-list table. Floats are taken only at
// DrawArrays and converted to 16.16 at once (NaN to 0, out-of-range values saturated). Nothing is drawn until
// a render target is set. The pipeline keeps only pointers to the target and the texture: their owners hand
// over fresh pointers (SetTargetBuffers, BindTexture) and withdraw a texture they free (ForgetTexture).
#pragma once

#include <cstdint>

#include "rasterizer/rasterizer.h"

// The vertices and indices of one draw call or of one recorded draw list. Arrays grow by the rule of
// GrowCapacity: to the minimum when that suffices, else to a multiple of the step above what is needed.
struct DrawBatch {
    swr::InputVertex* vertices = nullptr;
    int32_t vertex_count = 0, vertex_capacity = 0, vertex_grow_step = 128, vertex_min_capacity = 512;
    int32_t* indices = nullptr;
    int32_t index_count = 0, index_capacity = 0, index_grow_step = 128, index_min_capacity = 512;
    int32_t has_normals = 0, has_texcoords = 0, has_colors = 0;
};

// Everything the pipeline keeps besides the rasterizer, readable by the layers above and by tests.
struct PipelineState {
    int32_t projection[16];
    int32_t model_view[16][16];
    int32_t stack_depth = 0;
    int32_t mvp[16];
    const uint16_t* texture = nullptr;
    int32_t texture_width = 0, texture_height = 0;
    uint16_t colour_key = 0xF810;
    bool colour_key_enabled = false;
    bool depth_test = false;
    uint16_t* colour_buffer = nullptr;
    int16_t* depth_buffer = nullptr;
    int32_t pitch = 0;
    int32_t target_height = 0;
    DrawBatch* lists = nullptr;
    int32_t list_count = 0, list_capacity = 0;
    int32_t recording_list = -1;
    DrawBatch immediate;
};

const PipelineState& Pipeline();
// The one rasterizer, for the layers that drive a stage directly (and for tests).
swr::RasterizerSubdivAffine& PipelineRasterizer();

// The buffers drawn into (pitch pixels per row, `height` rows). Also: colour key 0xF810 and enabled,
// recording stopped, depth test off, every draw list freed, perspective mode off.
void SetRenderTarget(uint16_t* colour_buffer, int16_t* depth_buffer, int32_t pitch, int32_t height);
// Replaces the two buffer pointers only.
void SetTargetBuffers(uint16_t* colour_buffer, int16_t* depth_buffer);
void EnableDepthTest(bool enabled);
bool IsDepthTestEnabled();
// Texels equal to the key are not drawn while the key is enabled.
void SetColorKey(uint16_t key, bool enabled);
// RGB565 texels, width x height, rows top to bottom; null unbinds. A texture with a side of 0 or less (or
// above 65536) draws nothing in the textured variants.
void BindTexture(const uint16_t* texels, int32_t width, int32_t height);
// Unbinds the texture if it is the one at `texels`: called by the owner of the pixels before it frees them.
void ForgetTexture(const uint16_t* texels);

// Draws `count` interleaved vertices as triangles (mode 4), a strip (5) or a fan (6); other modes add no
// triangles. Per vertex: x, y, then z if has_z; nx, ny (and nz if has_z) if has_normals; then a tail of 6
// floats when has_colors or padded, else 2, holding u, v at its start and r, g, b at its third to fifth
// floats. Missing parts are z = 0 and r = g = b = 1.0; colours are clamped to 0 .. 1.0. While a draw list
// is being recorded the batch goes into that list, otherwise it is drawn at once. A call that would take a
// batch past 2^22 vertices or indices draws (or records) nothing.
void DrawArrays(int32_t mode, int32_t count, const float* data, bool has_z, bool has_normals, bool has_texcoords,
                bool has_colors, bool padded);

// Returns the number of the first of n new empty lists (-1 when the table would pass 2^20 lists or cannot
// grow).
int32_t ReserveDrawLists(int32_t n);
// Empties list i and records the following DrawArrays calls into it (appended, flags combined). A number
// outside the table does nothing.
void BeginDrawList(int32_t i);
void EndDrawList();
// Draws lists first .. first+count-1 in order with the current matrices and texture; numbers outside the
// table are skipped.
void CallDrawLists(int32_t first, int32_t count);

// Draws a batch: variant choice, mvp, each triangle through the vertex processor.
void DrawBatchNow(const DrawBatch& batch);

// Frees the draw lists and the immediate batch (at program exit).
void ReleasePipeline();
// Called when the pipeline cannot allocate; by default the draw is dropped.
void SetPipelineAllocationFailureHandler(void (*handler)());
