// The cost of a frame hash (FNV-1a over the 320 x 240 RGB565 frame) beside copying the same frame, the work
// every presentation does anyway: what KORVANE_FRAME_HASHES adds to a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "video/frame_hashes.h"

namespace {

constexpr size_t kFramePixels = 320 * 240;

std::vector<uint16_t> MadeUpFrame() {
    std::vector<uint16_t> frame(kFramePixels);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    return frame;
}

void FrameCopyBaseline(benchmark::State& state) {
    const std::vector<uint16_t> frame = MadeUpFrame();
    std::vector<uint16_t> target(kFramePixels);
    for (auto _ : state) {
        memcpy(target.data(), frame.data(), kFramePixels * 2);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFramePixels * 2);
}
BENCHMARK(FrameCopyBaseline);

void FrameHash(benchmark::State& state) {
    const std::vector<uint16_t> frame = MadeUpFrame();
    for (auto _ : state) benchmark::DoNotOptimize(HashFramePixels(frame.data(), frame.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFramePixels * 2);
}
BENCHMARK(FrameHash);

}  // namespace
