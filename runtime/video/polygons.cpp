// Animation frames as textured quads and free polygons, handed to the pipeline as triangle fans.
#include "video/polygons.h"

#include <cmath>
#include <cstring>
#include <new>

#include "frame/program.h"
#include "rasterizer/pipeline.h"
#include "video/sprite.h"
#include "video/video_context.h"

namespace {

PolygonState g_polygon;

constexpr int32_t kTriangleFan = 6;
constexpr int32_t kMinimumCapacity = 512;
constexpr int32_t kCapacityStep = 128;

// Makes picture `number` the pipeline's texture with its colour key; none for a negative number or a
// picture without pixels.
void BindPictureTexture(int32_t number) {
    const SpriteSlot* slot = number >= 0 ? NumberedSlot(number) : nullptr;
    if (slot == nullptr || slot->pixels == nullptr) {
        BindTexture(nullptr, 0, 0);
        return;
    }
    BindTexture(slot->pixels, slot->width, slot->height);
    SetColorKey(slot->key565, slot->has_key_pixels != 0);
}

// Grows the list when `needed` is not below the capacity: to the minimum of 512 when that is more than
// needed, else to the next multiple of 128 above it. A failed allocation is a runtime error.
bool MakeRoom(int32_t needed) {
    if (needed < g_polygon.capacity) return true;
    const int32_t capacity =
        kMinimumCapacity > needed ? kMinimumCapacity : kCapacityStep * (needed / kCapacityStep + 1);
    PolygonVertex* grown = new (std::nothrow) PolygonVertex[capacity];
    if (grown == nullptr) {
        RaiseRuntimeError(kErrorChannelNumberOrAllocation);
        return false;
    }
    if (g_polygon.count > 0) memcpy(grown, g_polygon.vertices, sizeof(PolygonVertex) * g_polygon.count);
    delete[] g_polygon.vertices;
    g_polygon.vertices = grown;
    g_polygon.capacity = capacity;
    return true;
}

// The frame's place in the strip: frames left to right, then top to bottom; a strip narrower than one
// frame puts frame n in column n of the first row. 64-bit, so no frame number can overflow.
void FramePosition(const SpriteInfo& info, int32_t frame, int64_t& column, int64_t& row) {
    const int64_t per_row = info.logical_width / info.frame_width;
    column = frame;
    row = 0;
    if (per_row != 0) {
        column = frame % per_row;
        row = frame / per_row;
    }
}

// The picture of an animation command, with its frame size and stored size usable; null otherwise.
const SpriteSlot* AnimationPicture(int32_t number, const SpriteInfo*& info) {
    const SpriteSlot* slot = NumberedSlot(number);
    info = NumberedInfo(number);
    if (slot == nullptr || info == nullptr || slot->pixels == nullptr) return nullptr;
    if (info->frame_width == 0 || info->frame_height == 0) return nullptr;
    if (info->alloc_width <= 0 || info->alloc_height <= 0) return nullptr;
    return slot;
}

}  // namespace

const PolygonState& Polygon() { return g_polygon; }

void RenderAnimFrameRotatedScaled(int32_t number, int32_t frame, float x, float y, float angle, float zoom) {
    if (!std::isfinite(angle) || !std::isfinite(zoom)) return;
    const SpriteInfo* info;
    if (AnimationPicture(number, info) == nullptr) return;
    const int32_t fw = info->frame_width, fh = info->frame_height;
    const float W = info->alloc_width, H = info->alloc_height;
    int64_t column, row;
    FramePosition(*info, frame, column, row);
    // Half-texel insets keep the sampled texels inside the frame at its edges.
    const float u_left = 0.5f / W + (fw / W) * static_cast<float>(column);
    const float v_bottom =
        0.5f / H + static_cast<float>(info->logical_height - static_cast<int64_t>(fh) * (row + 1)) / H;
    const float u_right = u_left + fw / W - 1.0f / W;
    const float v_top = v_bottom + fh / H - 1.0f / H;

    const float hw = fw * zoom * 0.5f, hh = fh * zoom * 0.5f;
    const float radians = angle * 0.017453292f;
    const float s = std::sin(radians), c = std::cos(radians);
    const float cx = x + static_cast<float>(fw / 2), cy = y + static_cast<float>(fh / 2);
    BindPictureTexture(number);
    g_polygon.texture = number;
    // Top-left, bottom-left, bottom-right, top-right at angle 0: counter-clockwise on the screen.
    const float quad[16] = {
        cx - hw * c - hh * s, cy - hh * c + hw * s, u_left,  v_top,
        cx - hw * c + hh * s, cy + hh * c + hw * s, u_left,  v_bottom,
        cx + hw * c + hh * s, cy + hh * c - hw * s, u_right, v_bottom,
        cx + hw * c - hh * s, cy - hh * c - hw * s, u_right, v_top,
    };
    DrawArrays(kTriangleFan, 4, quad, false, false, true, false, false);
}

void RenderAnimFrameStretched(int32_t number, int32_t frame, float x, float y, float w, float h) {
    const SpriteInfo* info;
    if (AnimationPicture(number, info) == nullptr) return;
    const int32_t fw = info->frame_width, fh = info->frame_height;
    const float W = info->alloc_width, H = info->alloc_height;
    int64_t column, row;
    FramePosition(*info, frame, column, row);
    const float u_left = (fw / W) * static_cast<float>(column);
    const float u_right = u_left + fw / W;
    const float v_bottom = static_cast<float>(info->logical_height - static_cast<int64_t>(fh) * (row + 1)) / H;
    const float v_top = v_bottom + fh / H;
    BindPictureTexture(number);
    g_polygon.texture = number;
    const float quad[16] = {
        x,               y,               u_left,  v_top,
        x,               y + h + 0.1f,    u_left,  v_bottom,
        x + w + 0.1f,    y + h + 0.1f,    u_right, v_bottom,
        x + w + 0.1f,    y,               u_right, v_top,
    };
    DrawArrays(kTriangleFan, 4, quad, false, false, true, false, false);
}

void BeginPolygon(int32_t texture) {
    g_polygon.texture = texture;
    BindPictureTexture(texture);
    if (!MakeRoom(8)) return;
    g_polygon.count = 0;
}

void AddPolygonVertex(int32_t x, int32_t y, int32_t u, int32_t v, int32_t colour) {
    if (g_polygon.count >= kMaxPolygonVertices) return;
    if (!MakeRoom(g_polygon.count + 1)) return;
    PolygonVertex& vertex = g_polygon.vertices[g_polygon.count];
    vertex.x = static_cast<float>(x);
    vertex.y = static_cast<float>(y);
    vertex.u = vertex.v = 0.0f;
    const SpriteInfo* info = g_polygon.texture >= 0 ? NumberedInfo(g_polygon.texture) : nullptr;
    if (info != nullptr && info->alloc_width > 0 && info->alloc_height > 0) {
        vertex.u = static_cast<float>(u) / info->alloc_width;
        vertex.v = static_cast<float>(static_cast<int64_t>(info->logical_height) - v) / info->alloc_height;
    }
    const uint32_t c = static_cast<uint32_t>(colour);
    vertex.r = (c & 0xFF) / 255.0f;
    vertex.g = ((c >> 8) & 0xFF) / 255.0f;
    vertex.b = ((c >> 16) & 0xFF) / 255.0f;
    const int32_t transparent = g_video_context != nullptr ? g_video_context->transparent_colour : 0x8000FF;
    const float magnitude = g_video_context != nullptr ? g_video_context->alpha_magnitude : 1.0f;
    vertex.a = colour == transparent ? 0.0f : magnitude;
    ++g_polygon.count;
}

void EndPolygon() {
    if (g_polygon.count == 0) return;
    // The picture is bound again: since BeginPolygon another drawing may have bound its own texture, or the
    // picture may have been reloaded (which withdraws its old pixels from the pipeline).
    BindPictureTexture(g_polygon.texture);
    DrawArrays(kTriangleFan, g_polygon.count, reinterpret_cast<const float*>(g_polygon.vertices), false, false,
               g_polygon.texture >= 0, true, true);
}

void ReleasePolygonState() {
    delete[] g_polygon.vertices;
    g_polygon = PolygonState();
}
