// 2D graphics throughput: opaque and keyed blits, rectangle fills and picture decoding, each beside the
// baseline it should be measured against (memcpy, SDL 1.2's RLE colour-key blit, memset, libpng's
// simplified API), run in the same process so the figures compare.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "video/back_buffer.h"
#include "video/decoded_image.h"
#include "video/image_files.h"
#include "video/primitives.h"
#include "video/screen.h"
#include "video/sprite.h"

namespace {

// Each drawing benchmark first calls EnsureBackBuffer, so all of them share one 320 x 240
// g_back_buffer with blending off. The blit benchmarks build their picture with MakeSlot before
// timing and release it with EmptySlot afterwards. The decoding benchmarks share the file bytes
// cached by PictureBytes, and reach ReadImageFile through a name that MemoryName builds from those
// bytes. ClobberMemory or DoNotOptimize after the passes keeps the drawing from being optimised
// away.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

void EnsureBackBuffer() {
    // Recreates the buffer only when its size differs, so the buffer made by the first drawing
    // benchmark is reused by the rest.
    if (g_back_buffer.width != kWidth || g_back_buffer.height != kHeight) CreateBackBuffer(kWidth, kHeight);
    // Blending is global state, so it is reset here before any timing.
    SetBlend(0);
}

// A w x h picture with varied colours; with `border`, a frame of that many transparent pixels.
void MakeSlot(SpriteSlot& slot, int w, int h, int border) {
    DecodedImage image;
    SizeDecodedImage(image, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // RGBA, four bytes per pixel, rows w pixels apart.
            uint8_t* p = image.rgba + (y * w + x) * 4;
            // The casts wrap modulo 256; for example x = 100 gives 300, which is stored as 44.
            p[0] = static_cast<uint8_t>(x * 3);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = static_cast<uint8_t>(x + y);
            // With w = 64 and border 8, columns and rows 0..7 and 56..63 are transparent, leaving
            // an opaque 48 x 48 centre; with border 0 the test is always false.
            const bool transparent = x < border || y < border || x >= w - border || y >= h - border;
            p[3] = transparent ? 0 : 255;
        }
    ConvertToSprite(slot, image, 0x8000FF);
}

void BM_BlitSpriteOpaque320x240(benchmark::State& state) {
    EnsureBackBuffer();
    SpriteSlot slot;
    MakeSlot(slot, kWidth, kHeight, 0);
    for (auto _ : state) {
        BlitImage(slot, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    // Counts two bytes per pixel, the same 153600 bytes per pass as the memcpy baseline, so the
    // two throughputs line up.
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
    EmptySlot(slot);
}
BENCHMARK(BM_BlitSpriteOpaque320x240);

void BM_MemcpyScreen(benchmark::State& state) {
    std::vector<uint16_t> from(kWidth * kHeight, 0x1234), to(kWidth * kHeight);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}
BENCHMARK(BM_MemcpyScreen);

void BM_BlitSpriteKeyed64(benchmark::State& state) {
    EnsureBackBuffer();
    SpriteSlot slot;
    MakeSlot(slot, 64, 64, 8);
    for (auto _ : state) {
        // (320 - 64) / 2 = 128 and (240 - 64) / 2 = 88 put the sprite in the middle of the screen;
        // all 4096 pixels count as items, transparent ones included.
        BlitImage(slot, 128, 88, 0, 0, 64, 64);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
    EmptySlot(slot);
}
BENCHMARK(BM_BlitSpriteKeyed64);

void BM_SdlBlitKeyedRle64(benchmark::State& state) {
    SpriteSlot slot;
    MakeSlot(slot, 64, 64, 8);
    // 16-bit surfaces with 5-6-5 masks, so each row of the slot can be copied in unchanged.
    SDL_Surface* sprite = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, kWidth, kHeight, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_LockSurface(sprite);
    for (int y = 0; y < 64; ++y)
        memcpy(static_cast<uint8_t*>(sprite->pixels) + y * sprite->pitch, slot.pixels + y * 64, 128);
    SDL_UnlockSurface(sprite);
    SDL_SetColorKey(sprite, SDL_SRCCOLORKEY | SDL_RLEACCEL, slot.key565);
    SDL_Rect where = {128, 88, 64, 64};
    for (auto _ : state) {
        // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so each
        // pass gets a fresh copy.
        SDL_Rect target = where;
        SDL_BlitSurface(sprite, nullptr, screen, &target);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(screen);
    EmptySlot(slot);
}
BENCHMARK(BM_SdlBlitKeyedRle64);

void BM_FillRectangleScreen(benchmark::State& state) {
    EnsureBackBuffer();
    for (auto _ : state) {
        FillRectangle(0, 0, kWidth, kHeight, 0x336699);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}
BENCHMARK(BM_FillRectangleScreen);

void BM_MemsetScreen(benchmark::State& state) {
    std::vector<uint16_t> to(kWidth * kHeight);
    for (auto _ : state) {
        // memset can only repeat one byte, so each 16-bit pixel becomes 0x5A5A.
        memset(to.data(), 0x5A, to.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}
BENCHMARK(BM_MemsetScreen);

void BM_FillRectangleScreenBlended(benchmark::State& state) {
    EnsureBackBuffer();
    SetBlend(-128);
    for (auto _ : state) {
        FillRectangle(0, 0, kWidth, kHeight, 0x336699);
        benchmark::ClobberMemory();
    }
    // Restored so that benchmarks run after this one draw opaque.
    SetBlend(0);
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}
BENCHMARK(BM_FillRectangleScreenBlended);

// A 320 x 240 picture as BMP and PNG file bytes, written with our own writers.
const std::string& PictureBytes(bool png) {
    // Filled once, on the first call; both strings are built together. If the BMP read yields
    // nothing, the whole step runs again on the next call.
    static std::string bmp_bytes, png_bytes;
    if (bmp_bytes.empty()) {
        std::vector<uint8_t> bgr(kWidth * kHeight * 3);
        for (int i = 0; i < kWidth * kHeight; ++i) {
            bgr[i * 3] = static_cast<uint8_t>(i * 7);
            // Row index, 0..239.
            bgr[i * 3 + 1] = static_cast<uint8_t>(i / kWidth);
            // Column index; values above 255 wrap, so 300 is stored as 44.
            bgr[i * 3 + 2] = static_cast<uint8_t>(i % kWidth);
        }
        char bmp_name[] = "/tmp/korvane-bench-XXXXXX";
        // mkstemp only provides a unique stem; the descriptor is closed at once, and the stem file
        // is removed after both picture files are done.
        const int fd = mkstemp(bmp_name);
        if (fd >= 0) close(fd);
        for (bool as_png : {false, true}) {
            const std::string name = std::string(bmp_name) + (as_png ? ".png" : ".bmp");
            WriteImageFileExact(name.c_str(), bgr.data(), kWidth, kHeight, kWidth, kHeight);
            FILE* file = fopen(name.c_str(), "rb");
            std::string& bytes = as_png ? png_bytes : bmp_bytes;
            char chunk[65536];
            size_t got;
            while (file != nullptr && (got = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.append(chunk, got);
            if (file != nullptr) fclose(file);
            remove(name.c_str());
        }
        remove(bmp_name);
    }
    return png ? png_bytes : bmp_bytes;
}

// The name holds the byte count as eight hex digits and the bytes' address; for example, 230454
// bytes give 00038436. The static strings of PictureBytes keep that address fixed for the rest of
// the run.
std::string MemoryName(const std::string& bytes) {
    char name[64];
    snprintf(name, sizeof(name), "mem://%08x.%llx", static_cast<unsigned>(bytes.size()),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(bytes.data())));
    return name;
}

// A line across the screen (the baseline), and one through the same pixels' neighbourhood whose end points lie
// a million pixels off the screen: it draws about as many pixels and should cost about as much.
void BM_LineAcrossTheScreen(benchmark::State& state) {
    EnsureBackBuffer();
    SetViewport(0, 0, 0, 0);
    // The diagonal has slope 239/319.
    for (auto _ : state) DrawLineSegment(0, 0, 319, 239, 0xFFFFFF);
    benchmark::DoNotOptimize(g_back_buffer.colour_buffer[0]);
}
BENCHMARK(BM_LineAcrossTheScreen);

void BM_LineWithFarEndPoints(benchmark::State& state) {
    EnsureBackBuffer();
    SetViewport(0, 0, 0, 0);
    // The ends are (-999840, -749880) and (1000160, 750120): a slope of 0.75, the same as 240/320,
    // through the centre (160, 120). Only about a screen's width of the line is on screen.
    for (auto _ : state) DrawLineSegment(160 - 1000000, 120 - 750000, 160 + 1000000, 120 + 750000, 0xFFFFFF);
    benchmark::DoNotOptimize(g_back_buffer.colour_buffer[0]);
}
BENCHMARK(BM_LineWithFarEndPoints);

void BM_ReadImageFileBmp(benchmark::State& state) {
    const std::string name = MemoryName(PictureBytes(false));
    DecodedImage image;
    // The same DecodedImage is reused on every pass.
    for (auto _ : state) benchmark::DoNotOptimize(ReadImageFile(image, name.c_str(), kNoColourKey));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ReadImageFileBmp);

void BM_ReadImageFilePng(benchmark::State& state) {
    const std::string name = MemoryName(PictureBytes(true));
    DecodedImage image;
    for (auto _ : state) benchmark::DoNotOptimize(ReadImageFile(image, name.c_str(), kNoColourKey));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ReadImageFilePng);

void BM_LibpngSimplifiedPng(benchmark::State& state) {
    const std::string& bytes = PictureBytes(true);
    std::vector<uint8_t> out(kWidth * kHeight * 4);
    for (auto _ : state) {
        png_image image;
        // The simplified API needs a zeroed png_image with its version set before reading.
        memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        // The output format is chosen after the header has been read and before the pixels are;
        // out holds 320 x 240 x 4 bytes for RGBA.
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 lets libpng use the minimal stride for the width.
        benchmark::DoNotOptimize(png_image_finish_read(&image, nullptr, out.data(), 0, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LibpngSimplifiedPng);

}  // namespace
