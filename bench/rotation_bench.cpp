// Turned and zoomed sprites and sprite collision. The turned sprite is measured beside SDL_gfx's
// rotozoomSurface of the same picture (nearest neighbour, as ours) followed by its colour-keyed blit onto a
// 16-bit screen, which is what a game on SDL 1.2 would do each frame; both run in the same process so the
// figures compare. The collision figures are tests per second for a hit and for a miss over the same overlap.
#include <SDL.h>
#include <SDL_rotozoom.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "video/back_buffer.h"
#include "video/collision.h"
#include "video/decoded_image.h"
#include "video/primitives.h"
#include "video/screen.h"
#include "video/sprite.h"
#include "video/transformed_blits.h"
#include "video/video_context.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kAngle = 37.0f;
constexpr float kZoom = 1.5f;
constexpr int32_t kSprite = 1;
constexpr int32_t kOtherSprite = 2;

// The numbered pictures need a video context; the benchmarks share one for the whole run.
void EnsureVideo() {
    if (g_video_context == nullptr) g_video_context = new RevuDIVavuduri();
    if (g_back_buffer.width != kWidth || g_back_buffer.height != kHeight) CreateBackBuffer(kWidth, kHeight);
    SetViewport(0, 0, 0, 0);
    SetBlend(0);
}

// A 64 x 64 picture of varied colours; transparent where solid(x, y) is false.
template <typename Solid>
SpriteSlot& MakeSprite(int32_t number, Solid solid) {
    DecodedImage image;
    SizeDecodedImage(image, 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = image.rgba + (y * 64 + x) * 4;
            p[0] = static_cast<uint8_t>(x * 3);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = solid(x, y) ? 255 : 0;
        }
    SpriteSlot& slot = *NumberedSlot(number);
    ConvertToSprite(slot, image, 0x8000FF);
    SpriteInfo& info = *NumberedInfo(number);
    info.alloc_width = info.logical_width = 64;
    info.alloc_height = info.logical_height = 64;
    return slot;
}

// A round sprite: solid inside a disc of radius 28.
bool Disc(int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) <= 28 * 28; }

void BM_BlitSpriteRotatedScaled64Keyed(benchmark::State& state) {
    EnsureVideo();
    MakeSprite(kSprite, Disc);
    for (auto _ : state) {
        BlitSpriteRotatedScaled(kSprite, 128, 88, kAngle, kZoom);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    EmptySprite(kSprite);
}
BENCHMARK(BM_BlitSpriteRotatedScaled64Keyed);

void BM_SdlGfxRotozoom64KeyedAndBlit(benchmark::State& state) {
    EnsureVideo();
    const SpriteSlot& slot = MakeSprite(kSprite, Disc);
    SDL_Surface* sprite = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, kWidth, kHeight, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_LockSurface(sprite);
    for (int y = 0; y < 64; ++y)
        memcpy(static_cast<uint8_t*>(sprite->pixels) + y * sprite->pitch, slot.pixels + y * 64, 64 * 2);
    SDL_UnlockSurface(sprite);
    SDL_SetColorKey(sprite, SDL_SRCCOLORKEY, slot.key565);
    for (auto _ : state) {
        SDL_Surface* turned = rotozoomSurface(sprite, kAngle, kZoom, SMOOTHING_OFF);
        // The turned surface carries the key (SDL_gfx sets it from the source), so the blit skips the
        // corners outside the turned picture and the sprite's own transparent pixels.
        SDL_Rect target = {static_cast<Sint16>(160 - turned->w / 2), static_cast<Sint16>(120 - turned->h / 2), 0, 0};
        SDL_BlitSurface(turned, nullptr, screen, &target);
        SDL_FreeSurface(turned);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(screen);
    EmptySprite(kSprite);
}
BENCHMARK(BM_SdlGfxRotozoom64KeyedAndBlit);

// Two keyed 64 x 64 sprites, the second 32 pixels to the right: their rectangles overlap by half. For the
// hit both are discs (the discs meet in the overlap); for the miss A is solid only in its left half and B
// only in its right half, so the whole overlap is scanned and nothing is found.
void CollideBenchmark(benchmark::State& state, bool hit) {
    EnsureVideo();
    if (hit) {
        MakeSprite(kSprite, Disc);
        MakeSprite(kOtherSprite, Disc);
    } else {
        MakeSprite(kSprite, [](int x, int) { return x < 32; });
        MakeSprite(kOtherSprite, [](int x, int) { return x >= 32; });
    }
    int32_t found = 0;
    for (auto _ : state) {
        found = SpritesCollide(kSprite, 100, 80, kOtherSprite, 132, 80);
        benchmark::DoNotOptimize(found);
    }
    if (found != (hit ? 1 : 0)) state.SkipWithError("the collision answer is wrong");
    state.SetItemsProcessed(state.iterations());
    EmptySprite(kSprite);
    EmptySprite(kOtherSprite);
}

void BM_SpritesCollide64KeyedHit(benchmark::State& state) { CollideBenchmark(state, true); }
BENCHMARK(BM_SpritesCollide64KeyedHit);

void BM_SpritesCollide64KeyedMiss(benchmark::State& state) { CollideBenchmark(state, false); }
BENCHMARK(BM_SpritesCollide64KeyedMiss);

}  // namespace
