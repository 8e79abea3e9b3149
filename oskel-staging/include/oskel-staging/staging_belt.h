#pragma once
// The staging belt: every byte the renderer sends to the GPU outside a render
// pass is copied into mapped staging chunks on the CPU and becomes a
// buffer-to-buffer or buffer-to-texture copy at the start of the frame's
// commands. Chunks are reused through a free list once the GPU is done with
// them; a chunk whose copies never reached the GPU is counted as lost, and
// every consumer uploads its data again when that count changes.
//
// A `StagingBelt` is a handle: copies share one belt.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

#include "gpu/gpu.h"

namespace oskel {

struct StagingChunk {
  std::shared_ptr<kiv::gpu::Buffer> buffer;  // "oskel staging", MAP_WRITE | COPY_SRC
  std::uint64_t size = 0;
  std::uint64_t cursor = 0;
  bool mapped = true;
};

struct BufferCopy {
  std::shared_ptr<kiv::gpu::Buffer> destination;
  std::uint64_t destination_offset = 0;
  std::shared_ptr<StagingChunk> chunk;
  std::uint64_t source_offset = 0;
  std::uint64_t bytes = 0;
};

struct TextureRowsCopy {
  std::shared_ptr<kiv::gpu::Texture> destination;
  std::uint32_t first_row = 0;
  std::uint32_t rows = 0;
  std::uint32_t padded_row = 0;
  std::shared_ptr<StagingChunk> chunk;
  std::uint64_t source_offset = 0;
  std::uint64_t bytes = 0;
};

using PendingCopy = std::variant<BufferCopy, TextureRowsCopy>;

struct BeltStats {
  std::uint64_t chunks_created = 0;
  std::uint64_t writes = 0;
  std::uint64_t bytes_written = 0;
  std::uint64_t encodes = 0;
  std::uint64_t submissions = 0;
};

// Re-mapped chunks come back here from whichever thread polls the device.
struct ChunkChannel {
  std::mutex mutex;
  std::vector<std::shared_ptr<StagingChunk>> returned;
};

struct BeltState {
  std::shared_ptr<kiv::gpu::Device> device;
  std::vector<std::shared_ptr<StagingChunk>> active;
  std::vector<std::shared_ptr<StagingChunk>> free;
  std::vector<PendingCopy> pending;
  std::uint64_t bytes_staged = 0;
  BeltStats stats;
};

struct StagingBelt {
  std::shared_ptr<std::mutex> mutex;
  std::shared_ptr<BeltState> state;
  std::shared_ptr<ChunkChannel> channel;
  std::shared_ptr<std::atomic<std::uint64_t>> lost_chunks;
  std::shared_ptr<std::atomic<bool>> pending;
};

inline constexpr std::uint64_t kMinChunkSize = 128 * 1024;
inline constexpr std::uint64_t kFlushThreshold = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxFreeChunks = 8;
inline constexpr std::uint64_t kMaxFreeBytes = 4 * 1024 * 1024;
inline constexpr std::uint64_t kMaxKeptChunk = 1024 * 1024;

StagingBelt belt_new(std::shared_ptr<kiv::gpu::Device> device);
void belt_write_buffer(const StagingBelt& belt, const std::shared_ptr<kiv::gpu::Buffer>& buffer,
                       std::uint64_t offset, std::span<const std::byte> bytes);
// Whole rows of a 2D texture from `first_row` on; the texture's width and
// format give the row size, trailing bytes short of a row are ignored.
void belt_write_texture_rows(const StagingBelt& belt,
                             const std::shared_ptr<kiv::gpu::Texture>& texture,
                             std::uint32_t first_row, std::span<const std::byte> bytes);
void belt_finish_into(const StagingBelt& belt, kiv::gpu::CommandEncoder& encoder);
void belt_flush(const StagingBelt& belt);
std::uint64_t belt_lost_chunks(const StagingBelt& belt);
BeltStats belt_stats(const StagingBelt& belt);
// Bytes in the free list and its length (for tests and statistics).
std::size_t belt_free_chunks(const StagingBelt& belt);

// Row size in bytes of one row of `texture`.
std::uint32_t texture_row_bytes(const kiv::gpu::Texture& texture);

}  // namespace oskel
