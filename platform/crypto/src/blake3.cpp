#include "crypto/blake3.h"

#include <algorithm>
#include <cstring>

#include "blake3_constants.h"
#include "blake3_lanes.h"
#include "file_blocks.h"

namespace kiv::crypto {
namespace {

using Words = std::array<std::uint32_t, 8>;

using namespace blake3_detail;

inline std::uint32_t rotate_right(std::uint32_t value, int bits) {
  return (value >> bits) | (value << (32 - bits));
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

inline void store_le32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void mix(std::uint32_t* s, int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
  s[a] = s[a] + s[b] + x;
  s[d] = rotate_right(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = rotate_right(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + y;
  s[d] = rotate_right(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = rotate_right(s[b] ^ s[c], 7);
}

// The compression function; all 16 words of the final state.
std::array<std::uint32_t, 16> compress(const Words& chaining_value, const std::uint8_t* block,
                                       std::uint64_t counter, std::uint32_t block_length,
                                       std::uint32_t flags) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load_le32(block + 4 * i);
  std::uint32_t s[16] = {chaining_value[0],
                         chaining_value[1],
                         chaining_value[2],
                         chaining_value[3],
                         chaining_value[4],
                         chaining_value[5],
                         chaining_value[6],
                         chaining_value[7],
                         kIv[0],
                         kIv[1],
                         kIv[2],
                         kIv[3],
                         static_cast<std::uint32_t>(counter),
                         static_cast<std::uint32_t>(counter >> 32),
                         block_length,
                         flags};
  for (const auto& r : kSchedule) {
    mix(s, 0, 4, 8, 12, m[r[0]], m[r[1]]);
    mix(s, 1, 5, 9, 13, m[r[2]], m[r[3]]);
    mix(s, 2, 6, 10, 14, m[r[4]], m[r[5]]);
    mix(s, 3, 7, 11, 15, m[r[6]], m[r[7]]);
    mix(s, 0, 5, 10, 15, m[r[8]], m[r[9]]);
    mix(s, 1, 6, 11, 12, m[r[10]], m[r[11]]);
    mix(s, 2, 7, 8, 13, m[r[12]], m[r[13]]);
    mix(s, 3, 4, 9, 14, m[r[14]], m[r[15]]);
  }
  std::array<std::uint32_t, 16> out;
  for (int i = 0; i < 8; ++i) {
    out[i] = s[i] ^ s[i + 8];
    out[i + 8] = s[i + 8] ^ chaining_value[i];
  }
  return out;
}

Words first_eight(const std::array<std::uint32_t, 16>& state) {
  Words words;
  std::copy_n(state.begin(), 8, words.begin());
  return words;
}

}  // namespace

// What a node of the tree has before its last compression: enough to give
// either its chaining value or, for the root, any number of output bytes.
struct Blake3Hasher::Output {
  Words input_chaining_value;
  std::array<std::uint8_t, 64> block;
  std::uint64_t counter;
  std::uint32_t block_length;
  std::uint32_t flags;

  Words chaining_value() const {
    return first_eight(compress(input_chaining_value, block.data(), counter, block_length, flags));
  }

  void root_bytes(std::span<std::uint8_t> out) const {
    std::uint64_t output_block = 0;
    while (!out.empty()) {
      const auto words =
          compress(input_chaining_value, block.data(), output_block++, block_length, flags | kRoot);
      std::uint8_t bytes[64];
      for (int i = 0; i < 16; ++i) store_le32(bytes + 4 * i, words[i]);
      const std::size_t take = std::min(out.size(), sizeof bytes);
      std::memcpy(out.data(), bytes, take);
      out = out.subspan(take);
    }
  }
};

Blake3Hasher::Blake3Hasher() : m_chunk(start_chunk(0)) {}

Blake3Hasher::ChunkState Blake3Hasher::start_chunk(std::uint64_t counter) {
  ChunkState chunk;
  chunk.chaining_value = kIv;
  chunk.chunk_counter = counter;
  return chunk;
}

void Blake3Hasher::update_chunk(ChunkState& chunk, ByteView& input) {
  auto start_flag = [&] { return chunk.blocks_compressed == 0 ? kChunkStart : 0u; };
  while (!input.empty()) {
    // A full block is compressed only once more input follows it, because
    // the chunk's last block needs the end flag.
    if (chunk.block_length == kBlockLength) {
      chunk.chaining_value = first_eight(compress(chunk.chaining_value, chunk.block.data(),
                                                  chunk.chunk_counter, kBlockLength, start_flag()));
      ++chunk.blocks_compressed;
      chunk.block_length = 0;
    }
    // Fast path: whole blocks straight from the input, no copy.
    while (chunk.block_length == 0 && input.size() > kBlockLength) {
      chunk.chaining_value = first_eight(compress(chunk.chaining_value, input.data(),
                                                  chunk.chunk_counter, kBlockLength, start_flag()));
      ++chunk.blocks_compressed;
      input = input.subspan(kBlockLength);
    }
    const std::size_t take = std::min(kBlockLength - chunk.block_length, input.size());
    std::memcpy(chunk.block.data() + chunk.block_length, input.data(), take);
    chunk.block_length = static_cast<std::uint8_t>(chunk.block_length + take);
    input = input.subspan(take);
  }
}

Blake3Hasher::Output Blake3Hasher::chunk_output(const ChunkState& chunk) {
  Output output{chunk.chaining_value,
                {},
                chunk.chunk_counter,
                chunk.block_length,
                (chunk.blocks_compressed == 0 ? kChunkStart : 0u) | kChunkEnd};
  std::memcpy(output.block.data(), chunk.block.data(), chunk.block_length);
  return output;
}

Blake3Hasher::Output Blake3Hasher::parent_output(const Words& left, const Words& right) {
  Output output{kIv, {}, 0, kBlockLength, kParent};
  for (int i = 0; i < 8; ++i) {
    store_le32(output.block.data() + 4 * i, left[i]);
    store_le32(output.block.data() + 32 + 4 * i, right[i]);
  }
  return output;
}

void Blake3Hasher::push_chunk_chaining_value(Words value, std::uint64_t total_chunks) {
  // Each trailing zero bit of the chunk count closes one complete subtree:
  // merge it with its left sibling before pushing.
  while ((total_chunks & 1) == 0) {
    value = parent_output(m_stack[--m_stack_size], value).chaining_value();
    total_chunks >>= 1;
  }
  m_stack[m_stack_size++] = value;
}

void Blake3Hasher::update(ByteView input) {
  hash_whole_chunks(input);
  while (!input.empty()) {
    // The current chunk is finished only when more input arrives, so the
    // last chunk stays open for finalize to mark as the root when alone.
    if (m_chunk.length() == kChunkLength) {
      const Words value = chunk_output(m_chunk).chaining_value();
      const std::uint64_t total_chunks = m_chunk.chunk_counter + 1;
      push_chunk_chaining_value(value, total_chunks);
      m_chunk = start_chunk(total_chunks);
    }
    ByteView piece = input.first(std::min(kChunkLength - m_chunk.length(), input.size()));
    input = input.subspan(piece.size());
    update_chunk(m_chunk, piece);
  }
}

void Blake3Hasher::hash_whole_chunks(ByteView& input) {
  // Runs of whole chunks are hashed several at a time, one per vector lane.
  // The last byte of the input always stays behind for the one-chunk path,
  // so the final chunk is still open when finalize marks the root.
  if (input.empty()) return;
  if (m_chunk.length() == kChunkLength) {
    push_chunk_chaining_value(chunk_output(m_chunk).chaining_value(), m_chunk.chunk_counter + 1);
    m_chunk = start_chunk(m_chunk.chunk_counter + 1);
  }
  if (m_chunk.length() != 0) return;
  for (const std::size_t lanes :
       {blake3_detail::widest_lane_count(), blake3_detail::kNarrowLanes}) {
    while (input.size() > lanes * kChunkLength) {
      std::array<Words, 8> values;
      const std::uint64_t first = m_chunk.chunk_counter;
      blake3_detail::hash_chunks(input.data(), first, lanes, values.data());
      for (std::size_t lane = 0; lane < lanes; ++lane)
        push_chunk_chaining_value(values[lane], first + lane + 1);
      m_chunk = start_chunk(first + lanes);
      input = input.subspan(lanes * kChunkLength);
    }
  }
}

void Blake3Hasher::finalize(std::span<std::uint8_t> out) const {
  Output output = chunk_output(m_chunk);
  for (std::size_t i = m_stack_size; i > 0; --i)
    output = parent_output(m_stack[i - 1], output.chaining_value());
  output.root_bytes(out);
}

Blake3Digest Blake3Hasher::finalize() const {
  Blake3Digest digest;
  finalize(digest);
  return digest;
}

Blake3Digest blake3(ByteView input) {
  Blake3Hasher hasher;
  hasher.update(input);
  return hasher.finalize();
}

std::string blake3_hex(ByteView input) {
  return to_hex(blake3(input));
}

Result<Blake3Digest> blake3_file(const std::filesystem::path& path) {
  Blake3Hasher hasher;
  KIV_TRY(read_file_blocks(path, [&](ByteView block) { hasher.update(block); }));
  return hasher.finalize();
}

}  // namespace kiv::crypto
