// The vertex processor: transform through the 16-entry vertex cache, homogeneous clipping against the six
// planes, projection to 28.4 screen pixels, culling by the area rule and hand-over to the rasterizer.
#include <cstring>

#include "rasterizer/fixed_point.h"
#include "rasterizer/rasterizer.h"

namespace swr {

using fixed::ShiftRight;
using fixed::Wrap32;

namespace {

// Projected positions are kept within +-2^24 in 28.4 (about a million pixels either side), so that the area
// and edge arithmetic of the rasterizer stays inside 64 bits whatever viewport was set.
constexpr int64_t kScreenLimit = int64_t{1} << 24;

int32_t ClampScreen(int64_t v) { return static_cast<int32_t>(v > kScreenLimit ? kScreenLimit : v < -kScreenLimit ? -kScreenLimit : v); }

// Row of a 16.16 matrix times (x, y, z, 1.0): the 64-bit sum of the products, shifted right by 16.
int32_t TransformRow(const int32_t* row, int32_t x, int32_t y, int32_t z) {
    const uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(row[0]) * x) +
                         static_cast<uint64_t>(static_cast<int64_t>(row[1]) * y) +
                         static_cast<uint64_t>(static_cast<int64_t>(row[2]) * z) +
                         (static_cast<uint64_t>(static_cast<int64_t>(row[3])) << 16);
    return Wrap32(ShiftRight(static_cast<int64_t>(sum), 16));
}

// Signed distance of a clip-space vertex to plane k (0..5): w - x, w + x, w - y, w + y, w - z, w + z.
int64_t PlaneDistance(const TransformedVertex& v, int plane) {
    const int64_t w = v.w;
    switch (plane) {
        case 0: return w - v.x;
        case 1: return w + v.x;
        case 2: return w - v.y;
        case 3: return w + v.y;
        case 4: return w - v.z;
        default: return w + v.z;
    }
}

uint8_t Outcode(const TransformedVertex& v) {
    uint8_t code = 0;
    for (int plane = 0; plane < 6; ++plane)
        if (PlaneDistance(v, plane) < 0) code = static_cast<uint8_t>(code | (1 << plane));
    return code;
}

}  // namespace

VertexProcessor::VertexProcessor(IRasterizer* owner_rasterizer) : owner(owner_rasterizer) {
    memset(vertex_buffer, 0, sizeof(vertex_buffer));
    memset(index_list, 0, sizeof(index_list));
    memset(mvp, 0, sizeof(mvp));
    mvp[0] = mvp[5] = mvp[10] = mvp[15] = fixed::kOne;
    memset(outcodes_, 0, sizeof(outcodes_));
    memset(projected_, 0, sizeof(projected_));
    for (int i = 0; i < 16; ++i) cache_index_[i] = cache_slot_[i] = -1;
    attributes[0].stride = sizeof(InputVertex);
    SelectVariant(false, false);
}

void VertexProcessor::SelectVariant(bool textured, bool colored) {
    if (textured)
        process_vertices = colored ? &VertexProcessor::TransformIndexed<true, true>
                                   : &VertexProcessor::TransformIndexed<true, false>;
    else
        process_vertices = colored ? &VertexProcessor::TransformIndexed<false, true>
                                   : &VertexProcessor::TransformIndexed<false, false>;
    varying_count_ = (textured ? 2 : 0) + (colored ? 3 : 0);
}

void VertexProcessor::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Halves by integer division; the centre in 16.16, saturated for absurd rectangles.
    const int64_t half_w = width / 2, half_h = height / 2;
    center_x = fixed::Saturate32((static_cast<int64_t>(x) + half_w) * fixed::kOne);
    center_y = fixed::Saturate32((static_cast<int64_t>(y) + half_h) * fixed::kOne);
    half_width = static_cast<int32_t>(half_w);
    half_height = static_cast<int32_t>(half_h);
}

template <bool kTextured, bool kColored>
void VertexProcessor::TransformIndexed(const int32_t* indices, int32_t count) {
    const int32_t limit = primitive_mode == kTriangles ? kTriangleFlushCount
                          : primitive_mode == kLines   ? kLineFlushCount
                                                       : kPointFlushCount;
    const uint8_t* base = attributes[0].base;
    const int64_t stride = attributes[0].stride;
    for (int i = 0; i < 16; ++i) cache_index_[i] = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = indices[i];
        const int entry = index & 15;
        if (cache_index_[entry] != index) {
            const InputVertex& in = *reinterpret_cast<const InputVertex*>(base + stride * index);
            const int32_t slot = vertex_count++;
            TransformedVertex& out = vertex_buffer[slot];
            out.x = TransformRow(mvp + 0, in.x, in.y, in.z);
            out.y = TransformRow(mvp + 4, in.x, in.y, in.z);
            out.z = TransformRow(mvp + 8, in.x, in.y, in.z);
            out.w = TransformRow(mvp + 12, in.x, in.y, in.z);
            int32_t* varying = out.varyings;
            if (kTextured) {
                *varying++ = in.u;
                *varying++ = in.v;
            }
            if (kColored) {
                *varying++ = in.r;
                *varying++ = in.g;
                *varying++ = in.b;
            }
            cache_index_[entry] = index;
            cache_slot_[entry] = slot;
        }
        index_list[index_count++] = cache_slot_[entry];
        if (index_count == limit) {
            Flush();
            for (int k = 0; k < 16; ++k) cache_index_[k] = -1;
        }
    }
    Flush();
}

// A new vertex where the edge p -> q meets the plane: t = dp / (dp - dq) with 24 fraction bits, from the
// 16.16 reciprocal. Distances too large for 32 bits (only from absurd coordinates) are scaled down together
// first; t is kept within 0 .. 1 so the new vertex always lies on the edge. -1 when the buffer is full.
int32_t VertexProcessor::MakeIntersection(int32_t p, int32_t q, int64_t dp, int64_t dq) {
    if (vertex_count >= kVertexCapacity) return -1;
    int64_t numerator = dp, denominator = dp - dq;
    while (denominator > INT32_MAX || denominator < -INT32_MAX || numerator > INT32_MAX || numerator < -INT32_MAX) {
        numerator = ShiftRight(numerator, 1);
        denominator = ShiftRight(denominator, 1);
    }
    int64_t t = denominator == 0 ? 0 : ShiftRight(numerator * FixedReciprocal(static_cast<int32_t>(denominator)), 8);
    if (t < 0) t = 0;
    if (t > (int64_t{1} << 24)) t = int64_t{1} << 24;
    const TransformedVertex& a = vertex_buffer[p];
    const TransformedVertex& b = vertex_buffer[q];
    const int32_t slot = vertex_count++;
    TransformedVertex& out = vertex_buffer[slot];
    auto lerp = [t](int32_t from, int32_t to) {
        return Wrap32(from + ShiftRight((static_cast<int64_t>(to) - from) * t, 24));
    };
    out.x = lerp(a.x, b.x);
    out.y = lerp(a.y, b.y);
    out.z = lerp(a.z, b.z);
    out.w = lerp(a.w, b.w);
    for (int i = 0; i < varying_count_; ++i) out.varyings[i] = lerp(a.varyings[i], b.varyings[i]);
    for (int i = varying_count_; i < 6; ++i) out.varyings[i] = 0;
    out.unused[0] = out.unused[1] = 0;
    return slot;
}

// Sutherland-Hodgman against one plane. A corner stays when its distance is >= 0; a new vertex is made on
// every edge whose ends lie on opposite sides (one distance > 0, the other < 1). False when the polygon has
// fewer than three corners left.
bool VertexProcessor::ClipPolygonAgainstPlane(int plane, int32_t* polygon, int32_t& corners) {
    int64_t distance[16];
    bool any_outside = false;
    for (int32_t i = 0; i < corners; ++i) {
        distance[i] = PlaneDistance(vertex_buffer[polygon[i]], plane);
        any_outside |= distance[i] < 0;
    }
    // A polygon with no corner outside comes through unchanged (up to corners repeated on the plane, which
    // would only add triangles of no area).
    if (!any_outside) return corners >= 3;
    int32_t result[16];
    int32_t count = 0;
    for (int32_t i = 0; i < corners; ++i) {
        const int32_t next = i + 1 == corners ? 0 : i + 1;
        const int64_t dp = distance[i], dq = distance[next];
        if (dp >= 0) result[count++] = polygon[i];
        if ((dp > 0 && dq < 1) || (dq > 0 && dp < 1)) {
            const int32_t made = MakeIntersection(polygon[i], polygon[next], dp, dq);
            if (made < 0) return false;
            result[count++] = made;
        }
    }
    for (int32_t i = 0; i < count; ++i) polygon[i] = result[i];
    corners = count;
    return corners >= 3;
}

void VertexProcessor::ClipTriangles() {
    const int32_t triangle_count = index_count / 3;
    for (int32_t t = 0; t < triangle_count; ++t) {
        int32_t* triangle = index_list + 3 * t;
        if (triangle[0] < 0) continue;
        const uint8_t a = outcodes_[triangle[0]], b = outcodes_[triangle[1]], c = outcodes_[triangle[2]];
        if ((a | b | c) == 0) continue;  // inside: drawn unclipped
        int32_t polygon[16] = {triangle[0], triangle[1], triangle[2]};
        int32_t corners = 3;
        triangle[0] = triangle[1] = triangle[2] = -1;
        if (a & b & c) continue;  // wholly outside one plane
        bool kept = true;
        for (int plane = 0; plane < 6 && kept; ++plane) kept = ClipPolygonAgainstPlane(plane, polygon, corners);
        if (!kept) continue;
        triangle[0] = polygon[0];
        triangle[1] = polygon[1];
        triangle[2] = polygon[2];
        for (int32_t k = 3; k < corners && index_count + 3 <= kIndexCapacity; ++k) {
            index_list[index_count++] = polygon[0];
            index_list[index_count++] = polygon[k - 1];
            index_list[index_count++] = polygon[k];
        }
    }
}

void VertexProcessor::ClipLines() {
    const int32_t line_count = index_count / 2;
    for (int32_t l = 0; l < line_count; ++l) {
        int32_t* line = index_list + 2 * l;
        if (line[0] < 0) continue;
        if ((outcodes_[line[0]] | outcodes_[line[1]]) == 0) continue;
        int32_t p = line[0], q = line[1];
        line[0] = line[1] = -1;
        if (outcodes_[p] & outcodes_[q]) continue;
        bool kept = true;
        for (int plane = 0; plane < 6 && kept; ++plane) {
            const int64_t dp = PlaneDistance(vertex_buffer[p], plane);
            const int64_t dq = PlaneDistance(vertex_buffer[q], plane);
            if (dp < 0 && dq < 0) {
                kept = false;
            } else if (dp < 0 || dq < 0) {
                const int32_t made = MakeIntersection(p, q, dp, dq);
                if (made < 0) kept = false;
                else if (dp < 0) p = made;
                else q = made;
            }
        }
        if (!kept) continue;
        line[0] = p;
        line[1] = q;
    }
}

void VertexProcessor::ClipPoints() {
    for (int32_t i = 0; i < index_count; ++i)
        if (index_list[i] >= 0 && outcodes_[index_list[i]] != 0) index_list[i] = -1;
}

void VertexProcessor::Project(TransformedVertex& v) const {
    const int32_t inverse = FixedReciprocal(v.w);
    const int64_t x = fixed::Multiply(v.x, inverse);
    const int64_t y = fixed::Multiply(v.y, inverse);
    const int64_t z = fixed::Multiply(v.z, inverse);
    v.x = ClampScreen(ShiftRight(half_width * x + center_x, 12));
    v.y = ClampScreen(ShiftRight(center_y - half_height * y, 12));
    v.z = Wrap32(depth_offset + ShiftRight(z * depth_scale, 16));
}

void VertexProcessor::ProjectReferenced() {
    memset(projected_, 0, static_cast<size_t>(vertex_count));
    for (int32_t i = 0; i < index_count; ++i) {
        const int32_t slot = index_list[i];
        if (slot < 0 || projected_[slot]) continue;
        projected_[slot] = 1;
        Project(vertex_buffer[slot]);
    }
}

void VertexProcessor::Flush() {
    if (index_count > 0) {
        uint8_t any = 0;
        for (int32_t i = 0; i < vertex_count; ++i) any |= outcodes_[i] = Outcode(vertex_buffer[i]);
        if (any != 0) {
            if (primitive_mode == kTriangles) ClipTriangles();
            else if (primitive_mode == kLines) ClipLines();
            else ClipPoints();
        }
        ProjectReferenced();
        if (primitive_mode == kTriangles) {
            for (int32_t t = 0; t + 2 < index_count; t += 3) {
                if (index_list[t] < 0) continue;
                const TransformedVertex& a = vertex_buffer[index_list[t]];
                const TransformedVertex& b = vertex_buffer[index_list[t + 1]];
                const TransformedVertex& c = vertex_buffer[index_list[t + 2]];
                const int64_t area = (static_cast<int64_t>(c.y) - b.y) * (static_cast<int64_t>(a.x) - b.x) -
                                     (static_cast<int64_t>(a.y) - b.y) * (static_cast<int64_t>(c.x) - b.x);
                if (area < 1) {
                    if (cull_mode != 2) owner->DrawTriangle(c, b, a);
                } else if (cull_mode != 1) {
                    owner->DrawTriangle(a, b, c);
                }
            }
        } else if (primitive_mode == kLines) {
            for (int32_t l = 0; l + 1 < index_count; l += 2)
                if (index_list[l] >= 0) owner->DrawLine(vertex_buffer[index_list[l]], vertex_buffer[index_list[l + 1]]);
        } else {
            for (int32_t i = 0; i < index_count; ++i)
                if (index_list[i] >= 0) owner->DrawPoint(vertex_buffer[index_list[i]]);
        }
    }
    vertex_count = 0;
    index_count = 0;
}

}  // namespace swr
