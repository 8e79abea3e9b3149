// The end of a dictation take: 60 s of 48 kHz stereo capture mixed down,
// resampled to 16 kHz, checked for silence and written as WAV bytes. The
// "realtime" counter is seconds of audio prepared per second of work (the
// goal is over 2,000 on one core).

#include <benchmark/benchmark.h>

#include <cmath>

#include "kiv-speech/recorder.h"
#include "kiv-speech/speech_audio.h"

namespace {

void BM_PrepareSixtySecondTake(benchmark::State& state) {
  constexpr std::size_t kSeconds = 60;
  constexpr std::size_t kRate = 48'000;
  std::vector<float> stereo(kSeconds * kRate * 2);
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    const std::size_t frame = i / 2;  // both channels of a frame carry one sample
    stereo[i] = 0.3f * std::sin(static_cast<float>(frame) * 0.031f);
  }
  for (auto _ : state) {
    std::vector<float> mono = kiv::speech::mix_to_mono(stereo, 2);
    auto wav = kiv::speech::speech_wav(mono, kRate);
    benchmark::DoNotOptimize(wav);
  }
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(kSeconds * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrepareSixtySecondTake)->Unit(benchmark::kMillisecond);

}  // namespace
