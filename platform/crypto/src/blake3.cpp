#include "crypto/blake3.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "blake3_compress.h"
#include "blake3_constants.h"
#include "blake3_lanes.h"
#include "file_blocks.h"

namespace kiv::crypto {
namespace {

using Words = std::array<std::uint32_t, 8>;

using namespace blake3_detail;

inline void store_le32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

// Chunks hashed side by side per call: enough for the widest path's lanes
// several times over, small enough to keep their values on the stack.
constexpr std::size_t kBatchChunks = 64;

// A run of adjacent chaining values that reduces to one subtree.
struct Run {
  std::size_t start;
  std::size_t count;  // a power of two
};

// Reduces every run of `values` in place to its subtree's chaining value at
// `values[run.start]`, level by level: the parents of one level of all runs
// go in one row, so the short runs at a batch's end share the lanes.
void reduce_runs(LanePath path, Words* values, std::span<Run> runs) {
  std::array<Words, kBatchChunks / 2> parents;
  const std::uint8_t* blocks[kBatchChunks / 2];
  while (true) {
    std::size_t row = 0;
    // Two adjacent values in memory are their parent's block, as little-endian words.
    for (const Run& run : runs)
      for (std::size_t i = 0; i < run.count / 2; ++i)
        blocks[row++] = reinterpret_cast<const std::uint8_t*>(values[run.start + 2 * i].data());
    if (row == 0) return;
    hash_many(path, {blocks, row, 1, 0, false, kParent, 0, 0}, parents.data());
    std::size_t taken = 0;
    for (Run& run : runs) {
      run.count /= 2;
      std::copy_n(parents.begin() + taken, run.count, values + run.start);
      taken += run.count;
    }
  }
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

Blake3Hasher::Blake3Hasher() : Blake3Hasher(static_cast<std::uint8_t>(widest_lane_path())) {}

Blake3Hasher::Blake3Hasher(std::uint8_t lane_path)
    : m_chunk(start_chunk(0)), m_lane_path(lane_path) {}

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

void Blake3Hasher::push_subtree(Words value, std::uint64_t total_chunks, int level) {
  // Each trailing zero bit of the chunk count above the subtree's own level
  // closes one complete subtree: merge it with its left sibling before pushing.
  total_chunks >>= level;
  while ((total_chunks & 1) == 0) {
    value = parent_output(m_stack[--m_stack_size], value).chaining_value();
    total_chunks >>= 1;
  }
  m_stack[m_stack_size++] = value;
}

void Blake3Hasher::update(ByteView input) {
  while (!input.empty()) {
    // The current chunk is finished only when more input arrives, so the
    // last chunk stays open for finalize to mark as the root when alone.
    if (m_chunk.length() == kChunkLength) {
      const Words value = chunk_output(m_chunk).chaining_value();
      const std::uint64_t total_chunks = m_chunk.chunk_counter + 1;
      push_subtree(value, total_chunks, 0);
      m_chunk = start_chunk(total_chunks);
    }
    if (m_chunk.length() == 0) {
      hash_whole_chunks(input);
      if (input.empty()) return;
    }
    ByteView piece = input.first(std::min(kChunkLength - m_chunk.length(), input.size()));
    input = input.subspan(piece.size());
    update_chunk(m_chunk, piece);
  }
}

void Blake3Hasher::hash_whole_chunks(ByteView& input) {
  // Whole chunks go many at a time, and only while more input follows them:
  // the last byte always stays behind for the one-chunk path, so the final
  // chunk is still open when finalize marks the root.
  const auto path = static_cast<LanePath>(m_lane_path);
  while (input.size() > kChunkLength) {
    const std::size_t count = std::min((input.size() - 1) / kChunkLength, kBatchChunks);
    const std::uint8_t* chunks[kBatchChunks];
    for (std::size_t i = 0; i < count; ++i) chunks[i] = input.data() + i * kChunkLength;
    const std::uint64_t first = m_chunk.chunk_counter;
    std::array<Words, kBatchChunks> values;
    hash_many(path,
              {chunks, count, kChunkLength / kBlockLength, first, true, 0, kChunkStart, kChunkEnd},
              values.data());
    // Each aligned power-of-two run becomes one subtree before it meets the
    // stack, so its parents are hashed side by side too. Run sizes rise with
    // the alignment of the start, then fall with what is left: at most seven
    // of each in a batch of 64.
    std::array<Run, 14> runs;
    std::size_t run_count = 0;
    for (std::size_t done = 0; done < count;) {
      std::size_t size = std::bit_floor(count - done);
      while ((first + done) % size != 0) size /= 2;
      runs[run_count++] = {done, size};
      done += size;
    }
    std::array<std::size_t, 14> sizes;
    for (std::size_t i = 0; i < run_count; ++i) sizes[i] = runs[i].count;
    reduce_runs(path, values.data(), std::span(runs).first(run_count));
    for (std::size_t i = 0; i < run_count; ++i) {
      push_subtree(values[runs[i].start], first + runs[i].start + sizes[i],
                   std::countr_zero(sizes[i]));
    }
    m_chunk = start_chunk(first + count);
    input = input.subspan(count * kChunkLength);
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
