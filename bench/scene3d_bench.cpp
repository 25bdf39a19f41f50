// 3D scene throughput: ray and sphere tests against a 5 000-triangle object (tests per second), and drawing a
// 5 000-triangle compiled, textured mesh at 320 x 240 (frames per second) beside Mesa's llvmpipe drawing the
// same mesh from a display list with one thread (LP_NUM_THREADS=0), in the same process so the figures compare.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rasterizer/matrices.h"
#include "rasterizer/pipeline.h"
#include "scene3d/collision.h"
#include "scene3d/mesh.h"
#include "scene3d/scene.h"
#include "scene3d/scene_drawing.h"

namespace {

// Both renderers draw into a 320 x 240 target, so their frame rates compare directly.
constexpr int kWidth = 320, kHeight = 240;
// Each of the 50 x 50 quads becomes two triangles: 2 * 50 * 50 = 5 000.
constexpr int kTorusRings = 50, kTorusSides = 50;  // 2 * 50 * 50 = 5 000 triangles

// A torus (ring radius 1.2, tube radius 0.5) of kTorusRings x kTorusSides quads, each two triangles, with
// texture coordinates wrapped twice around each way.
std::vector<MeshCorner> TorusCorners() {
    const double pi = 3.14159265358979323846;
    // Angle a goes around the ring and angle b around the tube. The normal (cos b cos a, cos b sin
    // a, sin b) always has length 1. Ring or side 50 gives the same position as index 0, but u or
    // v is 2.0 rather than 0, so the seam quads keep their own texture coordinates.
    auto corner = [&](int ring, int side) {
        const double a = 2 * pi * ring / kTorusRings, b = 2 * pi * side / kTorusSides;
        MeshCorner c;
        c.x = static_cast<float>((1.2 + 0.5 * std::cos(b)) * std::cos(a));
        c.y = static_cast<float>((1.2 + 0.5 * std::cos(b)) * std::sin(a));
        c.z = static_cast<float>(0.5 * std::sin(b));
        c.nx = static_cast<float>(std::cos(b) * std::cos(a));
        c.ny = static_cast<float>(std::cos(b) * std::sin(a));
        c.nz = static_cast<float>(std::sin(b));
        c.u = 2.0f * ring / kTorusRings;
        c.v = 2.0f * side / kTorusSides;
        return c;
    };
    std::vector<MeshCorner> corners;
    for (int r = 0; r < kTorusRings; ++r)
        for (int s = 0; s < kTorusSides; ++s) {
            const MeshCorner q[4] = {corner(r, s), corner(r + 1, s), corner(r + 1, s + 1), corner(r, s + 1)};
            // Splits quad q0..q3 into the triangles (q0, q1, q2) and (q0, q2, q3), six corners a
            // quad, 15 000 in all.
            for (int i : {0, 1, 2, 0, 2, 3}) corners.push_back(q[i]);
        }
    return corners;
}

// A bumpy 50 x 50 grid over [-5, 5] x [-5, 5], 5 000 triangles, as scene object 0.
void BuildGridObject() {
    // The scene is created once and object 0 is built once, so the ray and sphere benchmarks share
    // the same grid.
    if (g_scene3d == nullptr) g_scene3d = new Dovadaza3D(nullptr);
    if (ObjectFrameCount(0) > 0) return;
    BeginObject(0);
    // This gives 51 x 51 = 2 601 vertices, 0.2 apart, covering -5 to 5 each way; heights stay
    // within ±0.3.
    for (int y = 0; y <= 50; ++y)
        for (int x = 0; x <= 50; ++x) {
            const float px = -5 + 0.2f * x, py = -5 + 0.2f * y;
            AddObjectVertex(px, py, 0.3f * std::sin(px * 1.3f) * std::cos(py * 0.7f), 0, 0, 1, px, py, -1);
        }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            // Vertex a is cell (x, y)'s top-left corner: a + 1 is to its right, a + 51 is on the
            // next row, and a + 52 is diagonal. For the cell at (0, 0) this gives the triangles
            // (0, 1, 52) and (0, 52, 51).
            const int a = y * 51 + x;
            AddObjectTriangle(a, a + 1, a + 52);
            AddObjectTriangle(a, a + 52, a + 51);
        }
    EndObject();
}

// A linear congruential step; the top 24 bits divided by 2^24 give a value in [0, 1).
float Random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
}

void BM_RayHitsObject(benchmark::State& state) {
    BuildGridObject();
    uint32_t seed = 1;
    int64_t hits = 0;
    for (auto _ : state) {
        // Origins span [-6, 6), wider than the grid's [-5, 5], and directions point down with a
        // small tilt, so some rays miss. The hit_share counter reports the fraction that hit.
        const float x = -6 + 12 * Random(seed), y = -6 + 12 * Random(seed);
        const float d = RayHitsObject(0, 0, x, y, 10, 0.1f * Random(seed), 0.1f * Random(seed), -1);
        hits += d != 0;
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayHitsObject);

void BM_SphereHitsObject(benchmark::State& state) {
    BuildGridObject();
    uint32_t seed = 2;
    int64_t hits = 0;
    for (auto _ : state) {
        // Centres spread over [-0.8, 0.8) in z, around the surface's ±0.3 heights, so both hits
        // and misses are timed.
        const float x = -5 + 10 * Random(seed), y = -5 + 10 * Random(seed), z = -0.8f + 1.6f * Random(seed);
        const int32_t hit = SphereHitsObject(0, 0, 0.25f, x, y, z);
        hits += hit;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SphereHitsObject);

// A 64 x 64 checkerboard texture, RGB565.
std::vector<uint16_t> Checkerboard() {
    std::vector<uint16_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texels[y * 64 + x] = ((x / 8 + y / 8) % 2) ? 0xFD20 : 0x041F;
    return texels;
}

void BM_DrawTexturedMesh_Korvane(benchmark::State& state) {
    std::vector<uint16_t> colour(kWidth * kHeight), texels = Checkerboard();
    std::vector<int16_t> depth(kWidth * kHeight);
    SetRenderTarget(colour.data(), depth.data(), kWidth, kHeight);
    SetPipelineViewport(0, 0, kWidth, kHeight);
    // This mirrors the Mesa benchmark's glFrustum: 60 degrees vertically, the same aspect and near
    // and far planes. The eye at z = 4 looking at the origin matches its glTranslatef(0, 0, -4).
    SetPerspective(60, static_cast<float>(kWidth) / kHeight, 0.5f, 50);
    LoadIdentity();
    LookAt(0, 0, 4, 0, 0, 0, 0, 1, 0);
    // This is paired with glRotatef(30, 1, 0, 0) on the Mesa side.
    const float tilt[16] = {1, 0, 0, 0, 0, 0.8660254f, 0.5f, 0, 0, -0.5f, 0.8660254f, 0, 0, 0, 0, 1};  // 30 degrees
    MultiplyMatrix(tilt);
    EnableDepthTest(true);
    // This is paired with glDisable(GL_CULL_FACE) in the Mesa benchmark.
    SetCullFace(0);
    BindTexture(texels.data(), 64, 64);
    MeshObjectX mesh;
    mesh.frames.resize(1);
    mesh.frames[0].corners = TorusCorners();
    // The lists must be compiled before the loop, so the loop times drawing only.
    CompileMesh(mesh);
    for (auto _ : state) {
        // Depth is refreshed every frame; otherwise a frame's fragments would fail the depth test
        // against the previous frame's values.
        std::fill(depth.begin(), depth.end(), static_cast<int16_t>(0x7F7F));
        std::fill(colour.begin(), colour.end(), 0);
        CallDrawLists(mesh.first_list, mesh.list_count);
        benchmark::DoNotOptimize(colour.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames
    // This counts non-black pixels after the last frame; both checkerboard colours are non-zero,
    // so the count compares with Mesa's pixels_drawn.
    state.counters["pixels_drawn"] = static_cast<double>(std::count_if(colour.begin(), colour.end(), [](uint16_t p) { return p != 0; }));
    // colour, depth and texels are destroyed on return, so the pipeline must stop pointing at
    // them.
    BindTexture(nullptr, 0, 0);
    SetRenderTarget(nullptr, nullptr, 0, 0);
}
BENCHMARK(BM_DrawTexturedMesh_Korvane)->Unit(benchmark::kMillisecond);

void BM_DrawTexturedMesh_MesaLlvmpipeOneThread(benchmark::State& state) {
    // These must be set before the context is created.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    std::vector<uint32_t> pixels(kWidth * kHeight);
    if (context == nullptr || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
        state.SkipWithError("OSMesa context could not be made");
        return;
    }
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // top = near * tan(fovy / 2) = 0.5 * tan(30°) ≈ 0.289, and the right edge is that times 320 /
    // 240 ≈ 0.385.
    const double top = 0.5 * std::tan(30 * 3.14159265358979323846 / 180);
    glFrustum(-top * kWidth / kHeight, top * kWidth / kHeight, -top, top, 0.5, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -4);
    glRotatef(30, 1, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    const std::vector<uint16_t> texels = Checkerboard();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // GL_REPLACE writes the texel colour unchanged.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    // The display list records the 15 000 corners once, outside the timed loop.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (const MeshCorner& c : TorusCorners()) {
        glTexCoord2f(c.u, c.v);
        glNormal3f(c.nx, c.ny, c.nz);
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
    glEndList();
    glClearColor(0, 0, 0, 0);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glCallList(list);
        // glFinish waits until rendering is complete, so each iteration times a whole frame.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());  // frames
    // The top byte is masked off, so only the colour channels decide coverage.
    state.counters["pixels_drawn"] = static_cast<double>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
    glDeleteLists(list, 1);
    glDeleteTextures(1, &texture);
    OSMesaDestroyContext(context);
}
BENCHMARK(BM_DrawTexturedMesh_MesaLlvmpipeOneThread)->Unit(benchmark::kMillisecond);

}  // namespace
