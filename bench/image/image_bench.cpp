// Asking the image cache for a 4K picture every frame: with the same shared
// buffer the content key is remembered; a fresh copy is hashed again.

#include <benchmark/benchmark.h>

#include "oskel-image/image_cache.h"

namespace {

oskel::SharedBytes picture_4k() {
  return std::make_shared<const std::vector<std::uint8_t>>(std::size_t(3840) * 2160 * 4, 7);
}

void BM_LoadSameBufferEachFrame(benchmark::State& state) {
  oskel::ImageCache cache([] {});
  const auto bytes = picture_4k();
  auto handle = oskel::image_from_encoded(cache, bytes);
  for (auto _ : state) benchmark::DoNotOptimize(oskel::image_from_encoded(cache, bytes));
}
BENCHMARK(BM_LoadSameBufferEachFrame);

void BM_LoadCopiedBufferEachFrame(benchmark::State& state) {
  oskel::ImageCache cache([] {});
  const auto bytes = picture_4k();
  auto handle = oskel::image_from_encoded(cache, bytes);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(*bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(oskel::image_from_encoded(cache, copy));
  }
}
BENCHMARK(BM_LoadCopiedBufferEachFrame);

}  // namespace
