#pragma once
// The recorder's sources and its WAV writer. Recordings come from synthetic
// sources so that tooling runs are reproducible; a finished recording is
// written as 16-bit mono PCM WAV.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

namespace oskel {

// A 220 Hz tone swelling and fading every 1.6 s, peaking at 0.3.
struct SpeechLikeSource {};
struct SilenceSource {};
struct ToneSource {
  double frequency = 440;
  double amplitude = 1;
};
// Looped; silence when empty.
struct SamplesSource {
  std::shared_ptr<const std::vector<float>> samples;
};
using RecorderSource = std::variant<SpeechLikeSource, SilenceSource, ToneSource, SamplesSource>;

// The source's value at sample `index` (t = index / sample_rate).
float recorder_source_sample(const RecorderSource& source, std::uint64_t index,
                             std::uint32_t sample_rate);

// `count` samples of the source as a 44-byte-header PCM WAV file.
kiv::Result<void> write_recording_wav(const std::string& path, const RecorderSource& source,
                                      std::uint32_t sample_rate, std::uint64_t count);

}  // namespace oskel
