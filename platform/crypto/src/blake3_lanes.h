#pragma once
// Hashes several whole 1 KiB chunks side by side, one chunk per vector lane.
// The result is each chunk's chaining value, exactly what the one-chunk code
// gives; only the speed differs.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv::crypto::blake3_detail {

using ChainingValue = std::array<std::uint32_t, 8>;

// How many chunks the widest path available on this processor takes at once
// (decided on first use and kept), and the narrower fallback.
std::size_t widest_lane_count();
inline constexpr std::size_t kNarrowLanes = 4;

// Hashes `lanes` consecutive chunks starting at `input` (lanes × 1024 bytes),
// the first with chunk counter `counter`. `lanes` is kNarrowLanes or
// widest_lane_count().
void hash_chunks(const std::uint8_t* input, std::uint64_t counter, std::size_t lanes,
                 ChainingValue* out);

}  // namespace kiv::crypto::blake3_detail
