#pragma once
// BLAKE3 in its default hashing mode (no key): portable C++, with runs of
// whole chunks and their parents hashed side by side in vector lanes.
//
// Content keys of images and assets are BLAKE3 over a domain prefix and the
// content, so the hasher streams: feed the prefix, then the bytes, in as many
// pieces as convenient; the result never depends on how the input was split.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "crypto/bytes.h"

namespace kiv::crypto {

using Blake3Digest = std::array<std::uint8_t, 32>;

class Blake3Hasher {
 public:
  Blake3Hasher();
  // Hashes with at most the given vector path (blake3_lanes.h's `LanePath`),
  // which this processor must run: how tests reach every path.
  explicit Blake3Hasher(std::uint8_t lane_path);

  void update(ByteView input);
  void update(std::string_view input) { update(byte_view(input)); }

  // The 32-byte hash of everything fed so far; the hasher can go on after it.
  Blake3Digest finalize() const;
  // Extendable output: any length, the first 32 bytes equal finalize().
  void finalize(std::span<std::uint8_t> out) const;

 private:
  struct ChunkState {
    std::array<std::uint32_t, 8> chaining_value;
    std::uint64_t chunk_counter = 0;
    std::array<std::uint8_t, 64> block{};
    std::uint8_t block_length = 0;
    std::uint8_t blocks_compressed = 0;

    std::size_t length() const { return 64u * blocks_compressed + block_length; }
  };
  struct Output;

  static ChunkState start_chunk(std::uint64_t counter);
  static void update_chunk(ChunkState& chunk, ByteView& input);
  static Output chunk_output(const ChunkState& chunk);
  static Output parent_output(const std::array<std::uint32_t, 8>& left,
                              const std::array<std::uint32_t, 8>& right);
  void hash_whole_chunks(ByteView& input);
  // `value` covers the 2^level chunks that end at `total_chunks`.
  void push_subtree(std::array<std::uint32_t, 8> value, std::uint64_t total_chunks, int level);

  ChunkState m_chunk;
  // One chaining value per level of the tree of full chunks: 2^54 chunks
  // cover the whole 64-bit input length.
  std::array<std::array<std::uint32_t, 8>, 54> m_stack;
  std::size_t m_stack_size = 0;
  std::uint8_t m_lane_path;
};

Blake3Digest blake3(ByteView input);
inline Blake3Digest blake3(std::string_view input) {
  return blake3(byte_view(input));
}
std::string blake3_hex(ByteView input);

// Streams a file through the hasher in 64 KiB reads.
Result<Blake3Digest> blake3_file(const std::filesystem::path& path);

}  // namespace kiv::crypto
