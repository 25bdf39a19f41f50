// The global pipeline: its state, the render target, texture and key, DrawArrays, batches and draw lists.
#include "rasterizer/pipeline.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "rasterizer/fixed_point.h"
#include "rasterizer/pipeline_internal.h"

namespace {

// A batch (one draw call, or a list with everything recorded into it) holds at most 2^22 vertices (176 MiB)
// and 2^22 indices; the table at most 2^20 lists. Larger requests are refused rather than attempted.
constexpr int32_t kLargestDrawCount = 1 << 22;
// Checked against a batch's running totals, so a list recorded over many calls is held to the same
// bound as a single call.
constexpr int64_t kLargestBatch = int64_t{1} << 22;
constexpr int64_t kLargestListCount = int64_t{1} << 20;
// The list table grows by the same rule as a batch's arrays: to 512 entries first, then to
// multiples of 128.
constexpr int32_t kListGrowStep = 128;
constexpr int32_t kListMinCapacity = 512;

struct GlobalPipeline {
    // The projection, the bottom model-view matrix and mvp start as identity (elements 0, 5, 10
    // and 15); the other stack levels stay zero until a push copies into them.
    GlobalPipeline() {
        memset(state.projection, 0, sizeof(state.projection));
        memset(state.model_view, 0, sizeof(state.model_view));
        memset(state.mvp, 0, sizeof(state.mvp));
        for (int i = 0; i < 4; ++i) {
            state.projection[i * 5] = fixed::kOne;
            state.model_view[0][i * 5] = fixed::kOne;
            state.mvp[i * 5] = fixed::kOne;
        }
    }
    PipelineState state;
    swr::RasterizerSubdivAffine rasterizer;
    // Null by default, in which case the failing command returns without drawing or reserving.
    void (*allocation_failure)() = nullptr;
};

GlobalPipeline g_pipeline;

void ReportAllocationFailure() {
    if (g_pipeline.allocation_failure != nullptr) g_pipeline.allocation_failure();
}

// New capacity for `needed` entries: the minimum when that suffices, else step * (needed / step + 1).
int64_t GrowCapacity(int64_t needed, int32_t step, int32_t minimum) {
    // Example with step 128 and minimum 512: 500 gives 512, 600 gives 128 x 5 = 640, and exactly
    // 640 gives 768, always above what is needed.
    return needed <= minimum ? minimum : static_cast<int64_t>(step) * (needed / step + 1);
}

template <typename T>
bool EnsureCapacity(T*& array, int32_t count, int32_t& capacity, int64_t needed, int32_t step, int32_t minimum) {
    if (needed <= capacity) return true;
    const int64_t grown = GrowCapacity(needed, step, minimum);
    // nothrow new returns null instead of throwing; on failure the old array, count and capacity
    // are left as they were.
    T* fresh = new (std::nothrow) T[static_cast<size_t>(grown)];
    if (fresh == nullptr) {
        ReportAllocationFailure();
        return false;
    }
    // Only count entries are copied, not the old capacity; memcpy relies on T being trivially
    // copyable, as InputVertex and int32_t are.
    if (count > 0) memcpy(fresh, array, sizeof(T) * static_cast<size_t>(count));
    delete[] array;
    array = fresh;
    capacity = static_cast<int32_t>(grown);
    return true;
}

void FreeBatch(DrawBatch& batch) {
    delete[] batch.vertices;
    delete[] batch.indices;
    batch = DrawBatch();
}

void FreeDrawLists() {
    PipelineState& s = g_pipeline.state;
    for (int32_t i = 0; i < s.list_count; ++i) FreeBatch(s.lists[i]);
    delete[] s.lists;
    s.lists = nullptr;
    s.list_count = s.list_capacity = 0;
    // Recording stops, so a later BeginDrawList is needed before DrawArrays records again.
    s.recording_list = -1;
}

int32_t ColourComponent(float value) {
    const int32_t v = FloatToFixed(value);
    return v < 0 ? 0 : v > fixed::kOne ? fixed::kOne : v;
}

// Must agree with the index loops in DrawArrays: 7 separate-triangle vertices give 6 indices (two
// triangles), a 5-vertex strip or fan gives 9, and fewer than 3 vertices or another mode give 0.
int64_t TriangleIndexCount(int32_t mode, int32_t count) {
    if (mode == 4) return 3 * static_cast<int64_t>(count / 3);
    if ((mode == 5 || mode == 6) && count >= 3) return 3 * (static_cast<int64_t>(count) - 2);
    return 0;
}

}  // namespace

PipelineState& MutablePipeline() { return g_pipeline.state; }
const PipelineState& Pipeline() { return g_pipeline.state; }
swr::RasterizerSubdivAffine& PipelineRasterizer() { return g_pipeline.rasterizer; }

void SetPipelineAllocationFailureHandler(void (*handler)()) { g_pipeline.allocation_failure = handler; }

void SetRenderTarget(uint16_t* colour_buffer, int16_t* depth_buffer, int32_t pitch, int32_t height) {
    PipelineState& s = g_pipeline.state;
    s.colour_buffer = colour_buffer;
    s.depth_buffer = depth_buffer;
    s.pitch = pitch;
    s.target_height = height;
    g_pipeline.rasterizer.SetTarget(colour_buffer, depth_buffer, pitch, height);
    SetColorKey(0xF810, true);
    s.depth_test = false;
    // Every recorded list and its number is discarded, so ReserveDrawLists numbers from 0 again.
    FreeDrawLists();
    g_pipeline.rasterizer.perspective_correct = false;
}

void SetTargetBuffers(uint16_t* colour_buffer, int16_t* depth_buffer) {
    g_pipeline.state.colour_buffer = colour_buffer;
    g_pipeline.state.depth_buffer = depth_buffer;
    g_pipeline.rasterizer.SetTargetBuffers(colour_buffer, depth_buffer);
}

void EnableDepthTest(bool enabled) { g_pipeline.state.depth_test = enabled; }
bool IsDepthTestEnabled() { return g_pipeline.state.depth_test; }

void SetColorKey(uint16_t key, bool enabled) {
    g_pipeline.state.colour_key = key;
    g_pipeline.state.colour_key_enabled = enabled;
    g_pipeline.rasterizer.SetColorKey(key, enabled);
}

void BindTexture(const uint16_t* texels, int32_t width, int32_t height) {
    PipelineState& s = g_pipeline.state;
    s.texture = texels;
    s.texture_width = texels != nullptr ? width : 0;
    s.texture_height = texels != nullptr ? height : 0;
    g_pipeline.rasterizer.SetTexture(s.texture, s.texture_width, s.texture_height);
}

void ForgetTexture(const uint16_t* texels) {
    if (texels != nullptr && g_pipeline.state.texture == texels) BindTexture(nullptr, 0, 0);
}

void DrawBatchNow(const DrawBatch& batch) {
    PipelineState& s = g_pipeline.state;
    swr::RasterizerSubdivAffine& rasterizer = g_pipeline.rasterizer;
    if (batch.index_count < 3 || !rasterizer.CanDraw()) return;
    // Texcoords without a bound texture draw untextured, and a bound texture is ignored for a
    // batch without texcoords.
    const bool textured = batch.has_texcoords && s.texture != nullptr;
    // A texture of no pixels (or too wide for the 16-bit sampling arithmetic) draws nothing.
    if (textured && (s.texture_width <= 0 || s.texture_height <= 0 || s.texture_width > 65536 ||
                     s.texture_height > 65536))
        return;
    // Chosen for each batch, because batches and lists differ in their attributes and the depth
    // test may have changed in between.
    rasterizer.SelectVariant(textured, batch.has_colors != 0, s.depth_test);
    swr::VertexProcessor& processor = rasterizer.vertex_processor;
    processor.attributes[0].stride = sizeof(swr::InputVertex);
    processor.attributes[0].base = reinterpret_cast<const uint8_t*>(batch.vertices);
    // mvp = projection x model-view: each element the 64-bit sum of four products shifted right by 16.
    const int32_t* p = s.projection;
    const int32_t* m = s.model_view[s.stack_depth];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            uint64_t sum = 0;  // wraps rather than overflowing for absurd matrices
            for (int k = 0; k < 4; ++k) sum += static_cast<uint64_t>(static_cast<int64_t>(p[row * 4 + k]) * m[k * 4 + col]);
            s.mvp[row * 4 + col] = fixed::Wrap32(fixed::ShiftRight(static_cast<int64_t>(sum), 16));
        }
    // Copied to the processor at every draw, so a replayed list uses the matrices current at the
    // call rather than those at its recording.
    memcpy(processor.mvp, s.mvp, sizeof(s.mvp));
    processor.primitive_mode = swr::kTriangles;
    // Three indices per call; one or two left over at the end are not drawn.
    for (int32_t i = 0; i + 2 < batch.index_count; i += 3) processor.ProcessVertices(batch.indices + i, 3);
}

void DrawArrays(int32_t mode, int32_t count, const float* data, bool has_z, bool has_normals, bool has_texcoords,
                bool has_colors, bool padded) {
    if (count <= 0 || count > kLargestDrawCount || data == nullptr) return;
    PipelineState& s = g_pipeline.state;
    // Only a valid list number records; otherwise the immediate batch is used.
    const bool recording = s.recording_list >= 0 && s.recording_list < s.list_count;
    DrawBatch& batch = recording ? s.lists[s.recording_list] : s.immediate;
    if (!recording) {
        // The immediate batch is emptied on each call and its arrays reused, while a list appends.
        batch.vertex_count = 0;
        batch.index_count = 0;
    }
    const int64_t new_indices = TriangleIndexCount(mode, count);
    const int64_t vertices_needed = static_cast<int64_t>(batch.vertex_count) + count;
    const int64_t indices_needed = static_cast<int64_t>(batch.index_count) + new_indices;
    if (vertices_needed > kLargestBatch || indices_needed > kLargestBatch) return;
    if (!EnsureCapacity(batch.vertices, batch.vertex_count, batch.vertex_capacity, vertices_needed,
                        batch.vertex_grow_step, batch.vertex_min_capacity) ||
        !EnsureCapacity(batch.indices, batch.index_count, batch.index_capacity, indices_needed,
                        batch.index_grow_step, batch.index_min_capacity))
        return;

    const int tail = (has_colors || padded) ? 6 : 2;
    // Example: z, normals and texcoords without colours or padding give 2 + 1 + 3 + 2 = 8 floats;
    // without z the normals take only 2.
    const int stride = 2 + (has_z ? 1 : 0) + (has_normals ? (has_z ? 3 : 2) : 0) + tail;
    // New vertices follow those already in the batch, and every index written below is offset by
    // first.
    const int32_t first = batch.vertex_count;
    for (int32_t i = 0; i < count; ++i) {
        const float* in = data + static_cast<size_t>(i) * stride;
        swr::InputVertex& v = batch.vertices[first + i];
        v.x = FloatToFixed(*in++);
        v.y = FloatToFixed(*in++);
        v.z = has_z ? FloatToFixed(*in++) : 0;
        v.nx = v.ny = v.nz = 0;
        if (has_normals) {
            v.nx = FloatToFixed(*in++);
            v.ny = FloatToFixed(*in++);
            if (has_z) v.nz = FloatToFixed(*in++);
        }
        // in now points at the tail, which is consumed whether or not texcoords are present; its
        // sixth float is never read.
        v.u = has_texcoords ? FloatToFixed(in[0]) : 0;
        v.v = has_texcoords ? FloatToFixed(in[1]) : 0;
        v.r = has_colors ? ColourComponent(in[2]) : fixed::kOne;
        v.g = has_colors ? ColourComponent(in[3]) : fixed::kOne;
        v.b = has_colors ? ColourComponent(in[4]) : fixed::kOne;
    }
    int32_t* out = batch.indices + batch.index_count;
    if (mode == 4) {
        // Vertices beyond the last multiple of 3 get no triangle, as in TriangleIndexCount.
        for (int32_t i = 0; i + 2 < count; i += 3) {
            *out++ = first + i;
            *out++ = first + i + 1;
            *out++ = first + i + 2;
        }
    } else if (mode == 6) {
        // Every triangle shares the first vertex: 5 vertices give (0, 1, 2), (0, 2, 3) and (0, 3,
        // 4).
        for (int32_t i = 2; i < count; ++i) {
            *out++ = first;
            *out++ = first + i - 1;
            *out++ = first + i;
        }
    } else if (mode == 5) {
        // Odd triangles swap their first two corners so that every triangle keeps the first one's winding.
        for (int32_t k = 0; k + 2 < count; ++k) {
            *out++ = first + ((k & 1) ? k + 1 : k);
            *out++ = first + ((k & 1) ? k : k + 1);
            *out++ = first + k + 2;
        }
    }
    // Counts rise only here; indices_needed is at most 2^22, so the narrowing is exact.
    batch.vertex_count = first + count;
    batch.index_count = static_cast<int32_t>(indices_needed);
    if (recording) {
        // Flags are ORed: a list mixing calls with and without texcoords is drawn as having them,
        // with u = v = 0 on the vertices that had none.
        batch.has_normals |= has_normals ? 1 : 0;
        batch.has_texcoords |= has_texcoords ? 1 : 0;
        batch.has_colors |= has_colors ? 1 : 0;
    } else {
        batch.has_normals = has_normals ? 1 : 0;
        batch.has_texcoords = has_texcoords ? 1 : 0;
        batch.has_colors = has_colors ? 1 : 0;
        DrawBatchNow(batch);
    }
}

int32_t ReserveDrawLists(int32_t n) {
    PipelineState& s = g_pipeline.state;
    const int32_t first = s.list_count;
    // An n of 0 or less reserves nothing and returns the current count.
    if (n <= 0) return first;
    const int64_t needed = static_cast<int64_t>(s.list_count) + n;
    if (needed > kLargestListCount) return -1;
    if (needed > s.list_capacity) {
        const int64_t grown = GrowCapacity(needed, kListGrowStep, kListMinCapacity);
        DrawBatch* fresh = new (std::nothrow) DrawBatch[static_cast<size_t>(grown)];
        if (fresh == nullptr) {
            ReportAllocationFailure();
            return -1;
        }
        // Batches are copied field by field, so the new table takes over their arrays; deleting
        // the old table frees no vertex data.
        for (int32_t i = 0; i < s.list_count; ++i) fresh[i] = s.lists[i];
        delete[] s.lists;
        s.lists = fresh;
        s.list_capacity = static_cast<int32_t>(grown);
    }
    // Example: with 0 lists, n = 3 creates lists 0 to 2 and returns 0; a following call with n = 2
    // returns 3.
    for (int32_t i = first; i < needed; ++i) s.lists[i] = DrawBatch();
    s.list_count = static_cast<int32_t>(needed);
    return first;
}

void BeginDrawList(int32_t i) {
    PipelineState& s = g_pipeline.state;
    if (i < 0 || i >= s.list_count) return;
    DrawBatch& list = s.lists[i];
    list.vertex_count = list.index_count = 0;
    list.has_normals = list.has_texcoords = list.has_colors = 0;
    s.recording_list = i;
}

void EndDrawList() { g_pipeline.state.recording_list = -1; }

void CallDrawLists(int32_t first, int32_t count) {
    const PipelineState& s = g_pipeline.state;
    // A negative first starts at list 0, and the end is formed in 64 bits; first -2 with count 5
    // draws lists 0 to 2 at most, and a count of 0 or less draws nothing.
    const int64_t begin = first < 0 ? 0 : first;
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(first) + count, s.list_count);
    for (int64_t i = begin; i < end; ++i) DrawBatchNow(s.lists[i]);
}

void ReleasePipeline() {
    FreeDrawLists();
    // The immediate batch lives outside the table, so it is freed separately.
    FreeBatch(g_pipeline.state.immediate);
}
