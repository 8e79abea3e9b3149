#pragma once
// Cuts long recordings into pieces an engine or an upload can take, placing
// each cut in the quietest short window just before the length limit so that
// words are not split.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kiv::audio_chunks {

// A consecutive range of the input samples; the pieces of one call follow each
// other without gap or overlap.
struct AudioChunk {
  std::size_t start = 0;
  std::size_t length = 0;

  bool operator==(const AudioChunk&) const = default;
};

// Pieces of at most `max` samples covering `samples` in order; empty input
// gives no piece. A `max` of 0 is treated as 1.
std::vector<AudioChunk> split_audio_chunks(std::span<const float> samples,
                                           std::uint32_t sample_rate, std::size_t max);

}  // namespace kiv::audio_chunks
