// The 3D pipeline's fill rate beside Mesa's llvmpipe (OSMesa, one thread: LP_NUM_THREADS=0) drawing the same
// scenes into a 320 x 240 RGB565 target with a 16-bit depth buffer, in the same run so the figures compare:
//   - Scene200: a full-screen textured quad and 200 textured, depth-tested triangles of 512 pixels each;
//   - the same scene flat (untextured, uncoloured) and coloured (per-vertex colours), both depth-tested;
//   - Tiny5000: 5000 depth-tested flat triangles of 8 pixels each, where set-up cost dominates.
// Items per second are pixels (fragments) per second; iterations per second are frames per second.
// Pixel centres differ by half a pixel between the two conventions, so Mesa gets the same geometry moved
// by half a pixel. Samples exactly on an edge still go to different sides (OpenGL's top edge is our bottom
// one), so on the tiny triangles Mesa fills a few more pixels; the pixel rates count the triangles' area.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

enum class Fill { kTextured, kFlat, kColoured };

// x, y, z, u, v, r, g, b, unused per vertex, in pixel coordinates (origin top left).
struct Scene {
    std::vector<float> quad;       // 4 vertices, a fan
    std::vector<float> triangles;  // separate triangles
    int64_t pixels = 0;
};

Scene MakeScene(int count, float leg, bool with_quad) {
    Scene scene;
    uint32_t state = 1234567;
    auto next = [&state](float range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) % 65536) / 65536.0f * range;
    };
    if (with_quad) {
        // Counter-clockwise on the screen, as the triangles: not culled.
        const float corners[4][2] = {{0, 0}, {0, kHeight}, {kWidth, kHeight}, {kWidth, 0}};
        for (int v = 0; v < 4; ++v)
            scene.quad.insert(scene.quad.end(), {corners[v][0], corners[v][1], -0.9f, corners[v][0] / 64,
                                                 1 - corners[v][1] / 64, 1, 1, 1, 0});
        scene.pixels += kWidth * kHeight;
    }
    for (int t = 0; t < count; ++t) {
        // A right triangle with legs `leg` (area leg^2 / 2), counter-clockwise on the screen, whole pixels.
        const float x = static_cast<float>(static_cast<int>(next(kWidth - leg - 1)));
        const float y = static_cast<float>(static_cast<int>(next(kHeight - leg - 1)));
        const float z = next(1.6f) - 0.8f;
        const float corner[3][2] = {{x, y}, {x, y + leg}, {x + leg, y + leg}};
        for (int v = 0; v < 3; ++v)
            scene.triangles.insert(scene.triangles.end(),
                                   {corner[v][0], corner[v][1], z, corner[v][0] / 32, corner[v][1] / 32, next(1),
                                    next(1), next(1), 0});
        scene.pixels += static_cast<int64_t>(leg * leg / 2);
    }
    return scene;
}

std::vector<uint16_t> MakeTexture() {
    std::vector<uint16_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texels[y * 64 + x] = static_cast<uint16_t>((x * 2048 / 64) << 11 | (y << 5) | ((x ^ y) & 31));
    return texels;
}

// ---- Ours ----

struct OurTarget {
    OurTarget() : colour(kWidth * kHeight, 0), depth(kWidth * kHeight, 0x7F7F), texture(MakeTexture()) {
        SetRenderTarget(colour.data(), depth.data(), kWidth, kHeight);
        LoadIdentity();
        SetPipelineViewport(0, 0, kWidth, kHeight);
        SetOrtho(0, kWidth, kHeight, 0, -1, 1);
        SetCullFace(1028);
        EnableDepthTest(true);
    }
    ~OurTarget() { SetRenderTarget(nullptr, nullptr, 0, 0); }
    std::vector<uint16_t> colour;
    std::vector<int16_t> depth;
    std::vector<uint16_t> texture;
};

// One frame: fresh depth values, the quad, the triangles. Kept out of line so that callgrind can count the
// instructions of exactly this (--toggle-collect=*RenderOurFrame*).
__attribute__((noinline)) void RenderOurFrame(OurTarget& target, const Scene& scene, Fill fill) {
    std::fill(target.depth.begin(), target.depth.end(), static_cast<int16_t>(0x7F7F));
    const bool textured = fill == Fill::kTextured, coloured = fill == Fill::kColoured;
    BindTexture(textured ? target.texture.data() : nullptr, 64, 64);
    if (!scene.quad.empty()) DrawArrays(6, 4, scene.quad.data(), true, false, textured, coloured, true);
    DrawArrays(4, static_cast<int32_t>(scene.triangles.size() / 9), scene.triangles.data(), true, false, textured,
               coloured, true);
}

// Pixels not black after the last frame: both renderers must show about the same picture.
double CoveredPixels(const std::vector<uint16_t>& colour) {
    double covered = 0;
    for (uint16_t p : colour) covered += p != 0;
    return covered;
}

void RunOurs(benchmark::State& state, const Scene& scene, Fill fill) {
    OurTarget target;
    for (auto _ : state) {
        std::fill(target.colour.begin(), target.colour.end(), 0);
        RenderOurFrame(target, scene, fill);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * scene.pixels);
    state.counters["covered"] = CoveredPixels(target.colour);
}

// ---- Mesa llvmpipe ----

struct MesaTarget {
    MesaTarget() : colour(kWidth * kHeight, 0) {
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LP_NUM_THREADS", "0", 1);
        context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (context == nullptr || !OSMesaMakeCurrent(context, colour.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight))
            return;
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0);  // our sample points are Mesa's pixel centres
        glClearColor(0, 0, 0, 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        const std::vector<uint16_t> texels = MakeTexture();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnableClientState(GL_VERTEX_ARRAY);
        ready = true;
    }
    ~MesaTarget() {
        if (context != nullptr) OSMesaDestroyContext(context);
    }
    std::vector<uint16_t> colour;
    OSMesaContext context = nullptr;
    GLuint texture = 0;
    bool ready = false;
};

void DrawMesaArrays(GLenum mode, const std::vector<float>& vertices) {
    const GLsizei stride = 9 * sizeof(float);
    glVertexPointer(3, GL_FLOAT, stride, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, stride, vertices.data() + 3);
    glColorPointer(3, GL_FLOAT, stride, vertices.data() + 5);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 9));
}

void RunMesa(benchmark::State& state, const Scene& scene, Fill fill) {
    static MesaTarget* target = new MesaTarget();  // one context for the whole run
    if (!target->ready) {
        state.SkipWithError("OSMesa context not available");
        return;
    }
    if (fill == Fill::kTextured) {
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (fill == Fill::kColoured) {
        glEnableClientState(GL_COLOR_ARRAY);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor3f(1, 1, 1);
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!scene.quad.empty()) DrawMesaArrays(GL_TRIANGLE_FAN, scene.quad);
        DrawMesaArrays(GL_TRIANGLES, scene.triangles);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * scene.pixels);
    state.counters["covered"] = CoveredPixels(target->colour);
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

const Scene& Scene200() {
    static const Scene scene = MakeScene(200, 32, true);
    return scene;
}
const Scene& Tiny5000() {
    static const Scene scene = MakeScene(5000, 4, false);
    return scene;
}

void BM_Raster_Scene200Textured_Ours(benchmark::State& s) { RunOurs(s, Scene200(), Fill::kTextured); }
void BM_Raster_Scene200Textured_Llvmpipe(benchmark::State& s) { RunMesa(s, Scene200(), Fill::kTextured); }
void BM_Raster_Scene200Flat_Ours(benchmark::State& s) { RunOurs(s, Scene200(), Fill::kFlat); }
void BM_Raster_Scene200Flat_Llvmpipe(benchmark::State& s) { RunMesa(s, Scene200(), Fill::kFlat); }
void BM_Raster_Scene200Coloured_Ours(benchmark::State& s) { RunOurs(s, Scene200(), Fill::kColoured); }
void BM_Raster_Scene200Coloured_Llvmpipe(benchmark::State& s) { RunMesa(s, Scene200(), Fill::kColoured); }
void BM_Raster_Tiny5000_Ours(benchmark::State& s) { RunOurs(s, Tiny5000(), Fill::kFlat); }
void BM_Raster_Tiny5000_Llvmpipe(benchmark::State& s) { RunMesa(s, Tiny5000(), Fill::kFlat); }

BENCHMARK(BM_Raster_Scene200Textured_Ours);
BENCHMARK(BM_Raster_Scene200Textured_Llvmpipe);
BENCHMARK(BM_Raster_Scene200Flat_Ours);
BENCHMARK(BM_Raster_Scene200Flat_Llvmpipe);
BENCHMARK(BM_Raster_Scene200Coloured_Ours);
BENCHMARK(BM_Raster_Scene200Coloured_Llvmpipe);
BENCHMARK(BM_Raster_Tiny5000_Ours);
BENCHMARK(BM_Raster_Tiny5000_Llvmpipe);

}  // namespace
