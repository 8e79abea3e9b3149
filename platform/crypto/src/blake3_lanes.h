#pragma once
// Hashes many inputs of the same number of whole blocks side by side, one per
// vector lane: the chunks of a long input, or a row of parents. Each result is
// exactly the chaining value one-at-a-time compression gives; only the speed
// differs.

#include <cstddef>
#include <cstdint>

#include "blake3_compress.h"

namespace kiv::crypto::blake3_detail {

// The vector paths, narrowest first; `portable` compresses one input at a time.
enum class LanePath : std::uint8_t { portable, sse2, avx2, avx512 };

inline constexpr std::size_t kMaxLanes = 16;

// The widest path this processor runs, decided on first use and kept.
LanePath widest_lane_path();
bool lane_path_supported(LanePath path);

struct ManyInputs {
  const std::uint8_t* const* inputs;
  std::size_t count;
  std::size_t blocks;
  std::uint64_t counter;
  // Chunks count up from `counter`, one per input; parents all use it as is.
  bool counter_per_input;
  std::uint32_t flags;
  std::uint32_t flags_start;  // added on each input's first block
  std::uint32_t flags_end;    // and on its last
};

// Writes `job.count` chaining values to `out`. `path` must be supported.
void hash_many(LanePath path, const ManyInputs& job, ChainingValue* out);

}  // namespace kiv::crypto::blake3_detail
