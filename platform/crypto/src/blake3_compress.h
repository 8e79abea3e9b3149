#pragma once
// The BLAKE3 compression function, one block at a time: what the one-chunk
// code, the parents and the portable many-input path share.

#include <array>
#include <cstdint>

namespace kiv::crypto::blake3_detail {

using ChainingValue = std::array<std::uint32_t, 8>;

// All 16 words of the final state; the first 8 are the next chaining value.
std::array<std::uint32_t, 16> compress(const ChainingValue& chaining_value,
                                       const std::uint8_t* block, std::uint64_t counter,
                                       std::uint32_t block_length, std::uint32_t flags);

inline ChainingValue compress_chaining_value(const ChainingValue& chaining_value,
                                             const std::uint8_t* block, std::uint64_t counter,
                                             std::uint32_t block_length, std::uint32_t flags) {
  const std::array<std::uint32_t, 16> state =
      compress(chaining_value, block, counter, block_length, flags);
  ChainingValue value;
  for (int i = 0; i < 8; ++i) value[i] = state[i];
  return value;
}

}  // namespace kiv::crypto::blake3_detail
