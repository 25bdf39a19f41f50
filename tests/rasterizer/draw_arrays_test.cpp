// DrawArrays through the global pipeline onto a target of the test's own: index lists of the three modes,
// vertex layouts, culling modes, the colour of each variant, texture sampling and the colour key, the depth
// test, draw lists, batch growth, and the target's edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pipeline_fixture.h"
#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"
#include "video/sprite.h"

namespace {

using DrawArraysTest = PipelineTarget;

// x, y pairs; each vertex gets the two-float tail (u, v) that the layout always has.
void DrawFlat(int32_t mode, const std::vector<float>& xy) {
    std::vector<float> data;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) data.insert(data.end(), {xy[i], xy[i + 1], 0, 0});
    DrawArrays(mode, static_cast<int32_t>(xy.size() / 2), data.data(), false, false, false, false, false);
}

TEST_F(DrawArraysTest, FanAndStripIndexListsKeepTheFirstTrianglesWinding) {
    const int32_t list = ReserveDrawLists(2);
    BeginDrawList(list + 1);
    const std::vector<float> five = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    DrawFlat(6, five);
    DrawFlat(5, five);
    DrawFlat(4, std::vector<float>(five.begin(), five.begin() + 8));  // 4 vertices: one triangle, one left over
    EndDrawList();
    EXPECT_EQ(CountPixels(0xFFFF), 0);  // recording draws nothing
    const DrawBatch& batch = Pipeline().lists[list + 1];
    const std::vector<int32_t> expected = {0, 1, 2, 0, 2, 3, 0, 3, 4,   // fan
                                           5, 6, 7, 7, 6, 8, 7, 8, 9,   // strip, appended after the fan
                                           10, 11, 12};                 // separate triangles
    ASSERT_EQ(batch.index_count, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(std::vector<int32_t>(batch.indices, batch.indices + batch.index_count), expected);
    EXPECT_EQ(batch.vertex_count, 14);
    EXPECT_EQ(Pipeline().lists[list].index_count, 0);
}

TEST_F(DrawArraysTest, ReadsEveryVertexLayoutTheFlagsAllow) {
    const int32_t list = ReserveDrawLists(1);
    struct Layout {
        bool z, normals, texcoords, colors, padded;
        int floats;
    };
    const Layout layouts[] = {
        {false, false, false, false, false, 4},  {true, false, false, false, false, 5},
        {false, true, false, false, false, 6},   {true, true, false, false, false, 8},
        {true, true, true, false, false, 8},     {true, true, true, true, false, 12},
        {false, false, true, false, true, 8},    {false, false, false, true, false, 8},
    };
    for (const Layout& l : layouts) {
        // One vertex, numbered fields 1, 2, 3, ... in order, so that each lands where the layout says.
        std::vector<float> data;
        for (int i = 0; i < l.floats * 3; ++i) data.push_back(static_cast<float>(i % l.floats + 1) / 8);
        BeginDrawList(list);
        DrawArrays(4, 3, data.data(), l.z, l.normals, l.texcoords, l.colors, l.padded);
        EndDrawList();
        const swr::InputVertex& v = Pipeline().lists[list].vertices[1];
        int field = 1;
        auto next = [&field]() { return field++ * 8192; };  // (field / 8) in 16.16
        EXPECT_EQ(v.x, next());
        EXPECT_EQ(v.y, next());
        EXPECT_EQ(v.z, l.z ? next() : 0);
        if (l.normals) {
            EXPECT_EQ(v.nx, next());
            EXPECT_EQ(v.ny, next());
            EXPECT_EQ(v.nz, l.z ? next() : 0);
        }
        const int tail = field;
        EXPECT_EQ(v.u, l.texcoords ? tail * 8192 : 0) << l.floats;
        EXPECT_EQ(v.v, l.texcoords ? (tail + 1) * 8192 : 0);
        // Colours are clamped to 1.0: the tail's third float is (tail + 2) / 8.
        EXPECT_EQ(v.r, l.colors ? std::min((tail + 2) * 8192, 65536) : 65536);
        EXPECT_EQ(Pipeline().lists[list].has_colors, l.colors ? 1 : 0);
    }
}

TEST_F(DrawArraysTest, CullFaceChoosesWhichWindingIsDrawn) {
    // On the screen (y down) the first runs clockwise, the second counter-clockwise, side by side.
    const std::vector<float> clockwise = {2, 2, 20, 2, 2, 20};
    const std::vector<float> counter = {40, 2, 40, 20, 58, 2};
    const struct {
        int32_t mode;
        bool clockwise_drawn, counter_drawn;
    } cases[] = {{1028, false, true}, {1029, true, false}, {0, true, true}, {1, true, true}};
    for (const auto& c : cases) {
        Clear();
        SetCullFace(c.mode);
        DrawFlat(4, clockwise);
        DrawFlat(4, counter);
        EXPECT_EQ(Pixel(5, 5) == 0xFFFF, c.clockwise_drawn) << c.mode;
        EXPECT_EQ(Pixel(45, 5) == 0xFFFF, c.counter_drawn) << c.mode;
    }
}

// Full-target quad with the given per-vertex tail (u, v, r, g, b, pad).
void DrawQuad(const float tail[6], bool texcoords, bool colors, float depth = 0) {
    std::vector<float> data;
    const float corners[4][2] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}};
    for (const auto& c : corners) {
        data.insert(data.end(), {c[0], c[1], depth});
        data.insert(data.end(), tail, tail + 6);
    }
    DrawArrays(6, 4, data.data(), true, false, texcoords, colors, true);
}

TEST_F(DrawArraysTest, EachVariantColoursItsPixelsAsSpecified) {
    // A 2 x 2 texture: top row red, green; bottom row blue, white.
    const uint16_t texels[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const struct {
        const char* name;
        bool texture, texcoords, colors;
        float tail[6];
        uint16_t expected;
    } cases[] = {
        {"flat", false, false, false, {0, 0, 0.2f, 0.4f, 0.6f, 0}, 0xFFFF},
        // (0.5 * 255) >> 19 etc. in 16.16: R5 15, G6 31, B5 15.
        {"coloured", false, false, true, {0, 0, 0.5f, 0.5f, 0.5f, 0}, (15 << 11) | (31 << 5) | 15},
        {"coloured, full", false, false, true, {0, 0, 1, 1, 1, 0}, 0xFFFF},
        {"coloured, clamped", false, false, true, {0, 0, 7, -3, 1, 0}, 0xF81F},
        // v = 0 samples the bottom row, u = 0 its first column.
        {"textured", true, true, false, {0, 0, 0, 0, 0, 0}, 0x001F},
        {"textured, u = 1 wraps to column 0", true, true, false, {1, 0.99f, 0, 0, 0, 0}, 0xF800},
        {"textured, no texture bound: flat", false, true, false, {0, 0, 0, 0, 0, 0}, 0xFFFF},
        // White texel (248, 252, 248) times 0.5: (32768 * 248) >> 19 = 15, (32768 * 252) >> 18 = 31.
        {"textured and coloured", true, true, true, {0.9f, 0.1f, 0.5f, 0.5f, 0.5f, 0}, (15 << 11) | (31 << 5) | 15},
        {"textured and coloured, texcoords absent", true, false, true, {0, 0, 1, 0, 1, 0}, 0xF81F},
    };
    for (const auto& c : cases) {
        Clear();
        BindTexture(c.texture ? texels : nullptr, 2, 2);
        DrawQuad(c.tail, c.texcoords, c.colors);
        EXPECT_EQ(CountPixels(c.expected), 64 * 48) << c.name << ": pixel 0x" << std::hex << Pixel(10, 10);
    }
}

TEST_F(DrawArraysTest, TheColourKeyLeavesPixelsUntouchedWhileEnabled) {
    // Top row: the key 0xF810 twice; bottom row: 0x1234, 0x5678.
    const uint16_t texels[4] = {0xF810, 0xF810, 0x1234, 0x5678};
    BindTexture(texels, 2, 2);
    const float keyed[6] = {0, 0.9f, 0, 0, 0, 0};
    const float plain[6] = {0, 0, 0, 0, 0, 0};
    auto paint = [this](uint16_t value) {
        for (int i = 0; i < 64 * 48; ++i) colour()[i] = value;
    };
    // The render target enables the key 0xF810.
    EXPECT_TRUE(Pipeline().colour_key_enabled);
    paint(0x0F0F);
    DrawQuad(keyed, true, false);
    EXPECT_EQ(CountPixels(0x0F0F), 64 * 48);
    DrawQuad(plain, true, false);
    EXPECT_EQ(CountPixels(0x1234), 64 * 48);
    SetColorKey(0x1234, true);
    paint(0x0F0F);
    DrawQuad(plain, true, false);
    EXPECT_EQ(CountPixels(0x0F0F), 64 * 48);
    DrawQuad(keyed, true, false);
    EXPECT_EQ(CountPixels(0xF810), 64 * 48);
    SetColorKey(0x1234, false);
    DrawQuad(plain, true, false);
    EXPECT_EQ(CountPixels(0x1234), 64 * 48);
    // The key is compared with the texel, not with the texel scaled by the vertex colour.
    SetColorKey(0xF810, true);
    paint(0x0F0F);
    const float keyed_shaded[6] = {0, 0.9f, 0.5f, 0.5f, 0.5f, 0};
    DrawQuad(keyed_shaded, true, true);
    EXPECT_EQ(CountPixels(0x0F0F), 64 * 48);
    PipelineRasterizer().perspective_correct = true;
    DrawQuad(keyed_shaded, true, true);
    EXPECT_EQ(CountPixels(0x0F0F), 64 * 48);
    PipelineRasterizer().perspective_correct = false;
    // A keyed texel writes no depth either.
    EnableDepthTest(true);
    SetColorKey(0xF810, true);
    DrawQuad(keyed, true, false, 0.5f);
    EXPECT_EQ(depth()[200], 0x7F7F);
}

TEST_F(DrawArraysTest, TheDepthTestPassesOnEqualityAndRejectsWhatLiesBehind) {
    EnableDepthTest(true);
    const float red[6] = {0, 0, 1, 0, 0, 0}, green[6] = {0, 0, 0, 1, 0, 0}, blue[6] = {0, 0, 0, 0, 1, 0};
    DrawQuad(red, false, true, 0.25f);
    EXPECT_EQ(CountPixels(0xF800), 64 * 48);
    DrawQuad(green, false, true, 0.25f);  // the same depth: overwrites
    EXPECT_EQ(CountPixels(0x07E0), 64 * 48);
    // Ortho maps z to -z: 0.5 lies nearer than 0.25, -0.5 farther.
    DrawQuad(blue, false, true, -0.5f);
    EXPECT_EQ(CountPixels(0x07E0), 64 * 48);
    DrawQuad(blue, false, true, 0.5f);
    EXPECT_EQ(CountPixels(0x001F), 64 * 48);
    // The buffer holds the integer part of the window depth: 0x1FFFFFFF - 0.5 * 0x1FFFFFFF, >> 16.
    EXPECT_EQ(depth()[100], (0x1FFFFFFF - 0x1FFFFFFF / 2 - 1) >> 16);
    EnableDepthTest(false);
    DrawQuad(red, false, true, -0.9f);
    EXPECT_EQ(CountPixels(0xF800), 64 * 48);
}

TEST_F(DrawArraysTest, DrawListsAreDrawnWhenCalledAndOnlyWithinTheTable) {
    const int32_t first = ReserveDrawLists(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(ReserveDrawLists(2), 3);
    EXPECT_EQ(ReserveDrawLists(0), 5);
    BeginDrawList(99);  // outside the table: nothing recorded
    EXPECT_EQ(Pipeline().recording_list, -1);
    BeginDrawList(2);
    DrawFlat(4, {0, 0, 0, 10, 10, 0});
    EndDrawList();
    EXPECT_EQ(CountPixels(0xFFFF), 0);
    CallDrawLists(-7, 3);  // lists -7 .. -5: none
    CallDrawLists(5, 100);
    CallDrawLists(INT32_MAX, INT32_MAX);
    EXPECT_EQ(CountPixels(0xFFFF), 0);
    CallDrawLists(0, 3);
    EXPECT_GT(CountPixels(0xFFFF), 40);
    // The list draws with the matrices current at the call.
    Clear();
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 20, 0, 1};
    MultiplyMatrix(shift);
    CallDrawLists(2, 1);
    EXPECT_EQ(Pixel(1, 1), 0);
    EXPECT_EQ(Pixel(31, 21), 0xFFFF);
    // A new render target frees every list.
    SetRenderTarget(colour(), depth(), width_, height_);
    EXPECT_EQ(Pipeline().list_count, 0);
    EXPECT_EQ(Pipeline().lists, nullptr);
}

TEST_F(DrawArraysTest, TheImmediateBatchGrowsByItsRule) {
    const struct {
        int32_t vertices;
        int32_t vertex_capacity, index_capacity;
    } cases[] = {{3, 512, 512}, {100, 512, 512}, {200, 512, 640}, {600, 640, 1920}, {10, 640, 1920}};
    for (const auto& c : cases) {
        std::vector<float> fan(static_cast<size_t>(c.vertices) * 2, 1.0f);
        DrawFlat(6, fan);
        EXPECT_EQ(Pipeline().immediate.vertex_capacity, c.vertex_capacity) << c.vertices;
        EXPECT_EQ(Pipeline().immediate.index_capacity, c.index_capacity) << c.vertices;
    }
}

TEST_F(DrawArraysTest, TheViewportNeverDrawsPastTheTarget) {
    UseTarget(320, 240);
    const std::vector<float> quad = {0, 0, 100, 0, 100, 240, 0, 240};
    const struct {
        int x, y, w, h;
        int first_column, last_column;  // inclusive
    } cases[] = {{300, 0, 100, 240, 300, 319}, {-50, 0, 100, 240, 0, 49}, {250, -10, 100, 300, 250, 319}};
    for (const auto& c : cases) {
        Clear();
        SetFlatView(c.x, c.y, c.w, c.h);
        DrawFlat(6, quad);
        CheckGuards();
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(Pixel(x, 120) == 0xFFFF, x >= c.first_column && x <= c.last_column) << c.x << " column " << x;
    }
}

TEST_F(DrawArraysTest, ATextureThePictureStoreFreesIsUnbound) {
    SpriteSlot slot;
    slot.width = slot.height = 2;
    slot.pixels = new uint16_t[4]{1, 2, 3, 4};
    slot.row_has_key = new uint8_t[2]{0, 0};
    BindTexture(slot.pixels, 2, 2);
    EmptySlot(slot);
    EXPECT_EQ(Pipeline().texture, nullptr);
    const float tail[6] = {0, 0, 0, 0, 0, 0};
    DrawQuad(tail, true, false);  // draws untextured: nothing freed is read
    EXPECT_EQ(CountPixels(0xFFFF), 64 * 48);
    // Another texture stays bound when an unrelated slot is emptied.
    const uint16_t mine[1] = {0x1234};
    BindTexture(mine, 1, 1);
    EmptySlot(slot);
    EXPECT_EQ(Pipeline().texture, mine);
}

TEST_F(DrawArraysTest, ATextureWithoutPixelsDrawsNothing) {
    const uint16_t texels[1] = {0x1234};
    const float tail[6] = {0, 0, 0, 0, 0, 0};
    for (const auto& size : {std::pair<int, int>{0, 1}, {1, 0}, {-3, 5}, {70000, 1}}) {
        BindTexture(texels, size.first, size.second);
        DrawQuad(tail, true, false);
        EXPECT_EQ(CountPixels(0), 64 * 48) << size.first << " x " << size.second;
    }
}

}  // namespace
