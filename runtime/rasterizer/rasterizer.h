// The rasterizer class tree of namespace swr: the interface IRasterizer, the base RasterizerTemplateShaderBase
// that owns the clip rectangle, the target, the texture and the three fill routines of the current variant,
// RasterizerSubdivAffine that walks triangle edges, and the embedded VertexProcessor that transforms, clips
// and projects vertices and hands finished primitives to the rasterizer.
//
// The pipeline (pipeline.h) drives one global instance; the mesh and scene layers use it through the
// pipeline's commands. The classes are public so that tests and the 2D polygon layer can reach a stage on
// its own. Coordinates reaching DrawTriangle, DrawLine and DrawPoint are screen pixels in 28.4 fixed point
// (y growing downwards), the window depth in the third word, the varyings from the fifth word on.
#pragma once

#include <cstdint>

namespace swr {

// One vertex of a batch, 16.16 throughout: position, normal, colour (0 .. 1.0), texture coordinates.
struct InputVertex {
    int32_t x, y, z, nx, ny, nz, r, g, b, u, v;
};
static_assert(sizeof(InputVertex) == 44, "the batch vertex layout has a stride of 44 bytes");

// A vertex after the model-view-projection transform: clip-space x, y, z, w, then the variant's varyings in
// the order u, v, r, g, b (only those present). After projection x and y are 28.4 screen pixels and z the
// window depth; w is kept.
struct TransformedVertex {
    int32_t x, y, z, w;
    int32_t varyings[6];
    int32_t unused[2];
};

class IRasterizer {
public:
    virtual ~IRasterizer() = default;
    virtual int32_t VaryingCount() const = 0;
    virtual void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void DrawTriangle(const TransformedVertex& a, const TransformedVertex& b, const TransformedVertex& c) = 0;
    virtual void DrawLine(const TransformedVertex& a, const TransformedVertex& b) = 0;
    virtual void DrawPoint(const TransformedVertex& a) = 0;
};

// Primitive modes of the vertex processor.
enum PrimitiveMode : int32_t { kTriangles = 0, kLines = 1, kPoints = 2 };

// Buffer sizes. A flush comes at 96 indices at most (32 triangles); clipping one triangle against the six
// planes makes at most two new vertices per plane and a polygon of at most nine corners, which adds six
// triangles to the index list. So 96 + 32 * 12 = 480 vertices and 96 + 32 * 18 = 672 indices always suffice.
constexpr int32_t kVertexCapacity = 480;
constexpr int32_t kIndexCapacity = 672;
constexpr int32_t kTriangleFlushCount = 96;
constexpr int32_t kLineFlushCount = 64;
constexpr int32_t kPointFlushCount = 32;

class VertexProcessor {
public:
    explicit VertexProcessor(IRasterizer* owner);

    struct AttributeSlot {
        int32_t stride = 0;
        const uint8_t* base = nullptr;
    };

    // Installs the vertex routine for the varyings of a variant (u, v when textured; r, g, b when coloured).
    void SelectVariant(bool textured, bool colored);
    // Transforms the vertices that the indices name (through attribute slot 0 and mvp) and draws the
    // primitives of the current mode; flushes whenever the index list is full and after the last index.
    void ProcessVertices(const int32_t* indices, int32_t count) { (this->*process_vertices)(indices, count); }
    // Clips, projects and draws what the index list holds, then empties both lists.
    void Flush();
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);

    AttributeSlot attributes[8];
    void (VertexProcessor::*process_vertices)(const int32_t* indices, int32_t count);
    int32_t primitive_mode = kTriangles;
    TransformedVertex vertex_buffer[kVertexCapacity];
    int32_t vertex_count = 0;
    int32_t index_list[kIndexCapacity];
    int32_t index_count = 0;
    int32_t center_x = 0, center_y = 0;  // 16.16 pixels
    int32_t half_width = 0, half_height = 0;
    int32_t depth_scale = 0x1FFFFFFF, depth_offset = 0x1FFFFFFF;
    int32_t cull_mode = 2;
    IRasterizer* owner;

    int32_t mvp[16];  // row-major, set by the pipeline for each batch

private:
    template <bool kTextured, bool kColored>
    void TransformIndexed(const int32_t* indices, int32_t count);
    void ClipTriangles();
    void ClipLines();
    void ClipPoints();
    bool ClipPolygonAgainstPlane(int plane, int32_t* polygon, int32_t& corners);
    int32_t MakeIntersection(int32_t p, int32_t q, int64_t dp, int64_t dq);
    void Project(TransformedVertex& v) const;
    void ProjectReferenced();

    int32_t varying_count_ = 0;
    int32_t cache_index_[16];
    int32_t cache_slot_[16];
    uint8_t outcodes_[kVertexCapacity];
    uint8_t projected_[kVertexCapacity];
};

// One horizontal run of pixels [x_start, x_end) on row y, already inside the clip rectangle: the depth and
// the varyings at x_start and their steps per pixel (index 0 depth, 1.. the varyings). Values are carried
// modulo 2^32; the fill routines read them as the signed 16.16 numbers they are.
struct Span {
    int32_t y, x_start, x_end;
    uint32_t value[7];
    uint32_t step[7];
    // Perspective mode: u/w, v/w and 1/w at x_start and their steps (only when `perspective` is set).
    bool perspective;
    int64_t persp_value[3];
    int64_t persp_step[3];
};

class RasterizerTemplateShaderBase : public IRasterizer {
public:
    using SpanFill = void (RasterizerTemplateShaderBase::*)(const Span& span);
    using PixelFill = void (RasterizerTemplateShaderBase::*)(int32_t x, int32_t y, const int32_t* values);

    RasterizerTemplateShaderBase();

    int32_t VaryingCount() const override { return varying_count; }
    // Stores max(x, 0), max(y, 0), max(x + w, 0), max(y + h, 0), then keeps the rectangle inside the target.
    void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void DrawLine(const TransformedVertex& a, const TransformedVertex& b) override;
    void DrawPoint(const TransformedVertex& a) override;

    // Installs the fill routines of one of the eight variants and sets varying_count (0, 2, 3 or 5).
    void SelectVariant(bool textured, bool colored, bool depth_test);
    // The buffers drawn into: pitch pixels per row, `height` rows. Nothing is drawn without both buffers.
    void SetTarget(uint16_t* colour, int16_t* depth, int32_t pitch, int32_t height);
    void SetTargetBuffers(uint16_t* colour, int16_t* depth);
    // The texture sampled by the textured variants (null: none); a key outside 0..0xFFFF never matches.
    void SetTexture(const uint16_t* texels, int32_t width, int32_t height);
    void SetColorKey(uint16_t key, bool enabled);
    bool CanDraw() const { return colour_ != nullptr && depth_ != nullptr && clip_x0 < clip_x1 && clip_y0 < clip_y1; }

    int32_t clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;
    int32_t varying_count = 0;
    PixelFill line_fill = nullptr;
    PixelFill point_fill = nullptr;
    SpanFill triangle_fill = nullptr;
    bool perspective_correct = true;
    int32_t perspective_min_area = 0;
    VertexProcessor vertex_processor;

protected:
    template <bool kTextured, bool kColored, bool kDepth>
    void FillSpan(const Span& span);
    template <bool kTextured, bool kColored, bool kDepth>
    void FillPixel(int32_t x, int32_t y, const int32_t* values);
    template <bool kColored, bool kDepth>
    void FillSpanPerspective(const Span& span);
    void ClampClipToTarget();

    int64_t requested_clip_[4] = {0, 0, 0, 0};

    uint16_t* colour_ = nullptr;
    int16_t* depth_ = nullptr;
    int32_t pitch_ = 0;
    int32_t target_height_ = 0;
    const uint16_t* texels_ = nullptr;
    int32_t texture_width_ = 0;
    int32_t texture_height_ = 0;
    uint32_t key_ = 0x10000;  // never equal to a texel: no key
    bool textured_ = false;
};

class RasterizerSubdivAffine : public RasterizerTemplateShaderBase {
public:
    void DrawTriangle(const TransformedVertex& a, const TransformedVertex& b, const TransformedVertex& c) override;
};

}  // namespace swr
