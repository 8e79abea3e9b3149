/*
 * Stages uploads in mapped chunks: a write reserves room through find_room, copies its bytes there
 * and records a pending copy. Those records go either into the caller's encoder through
 * belt_finish_into or into an encoder of the belt's own when it flushes. encode_pending then gives
 * up the active chunks, and their map callbacks return them through the channel, from which recall
 * refills the free list. The belt mutex guards BeltState, the channel has its own mutex, and the
 * atomic pending flag spares callers the lock when nothing waits.
 */
#include "oskel-staging/staging_belt.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace oskel {

namespace gpu = kiv::gpu;

namespace {

// Works for any nonzero multiple, not just powers of two: 130 to a multiple of 4 gives 133 / 4 * 4
// = 132.
std::uint64_t round_up(std::uint64_t v, std::uint64_t to) {
  return (v + to - 1) / to * to;
}

// A 200 KiB request gets a 256 KiB chunk, while 10 bytes still get the 128 KiB minimum, leaving
// room for later small writes.
std::uint64_t chunk_size_for(std::uint64_t size) {
  return std::max(kMinChunkSize, std::bit_ceil(size));
}

// Puts the re-mapped chunks that came back into the free list, within its
// limits; the others are dropped (their buffers released).
void recall(BeltState& state, ChunkChannel& channel) {
  std::vector<std::shared_ptr<StagingChunk>> returned;
  {
    std::lock_guard lock(channel.mutex);
    returned.swap(channel.returned);
  }
  for (auto& chunk : returned) {
    // Summed again for each chunk because those kept earlier in this loop count too: with four 1
    // MiB chunks free, even a 128 KiB one is dropped.
    std::uint64_t free_bytes = 0;
    for (const auto& c : state.free) free_bytes += c->size;
    if (chunk->size > kMaxKeptChunk || state.free.size() > kMaxFreeChunks - 1 ||
        free_bytes + chunk->size > kMaxFreeBytes) {
      continue;
    }
    chunk->cursor = 0;
    state.free.push_back(std::move(chunk));
  }
}

// Tries active chunks first, then free ones, then creates one; the result is always in the active
// list. The caller holds the belt lock and must advance the cursor itself, using the same
// alignment.
std::shared_ptr<StagingChunk> find_room(BeltState& state, ChunkChannel& channel, std::uint64_t size,
                                        std::uint64_t align) {
  for (auto& chunk : state.active) {
    if (chunk->size >= round_up(chunk->cursor, align) + size) return chunk;
  }
  recall(state, channel);
  for (std::size_t i = 0; i < state.free.size(); ++i) {
    if (state.free[i]->size >= size) {
      auto chunk = state.free[i];
      state.free[i] = state.free.back();
      state.free.pop_back();
      state.active.push_back(chunk);
      return chunk;
    }
  }
  auto chunk = std::make_shared<StagingChunk>();
  chunk->size = chunk_size_for(size);
  // The buffer has to start out mapped, since the caller writes through mapped() right away and
  // that aborts on an empty range.
  chunk->buffer = state.device->create_buffer(
      {"oskel staging", chunk->size, gpu::BufferUsage::MapWrite | gpu::BufferUsage::CopySrc, true});
  ++state.stats.chunks_created;
  state.active.push_back(chunk);
  return chunk;
}

std::span<std::byte> mapped(StagingChunk& chunk) {
  chunk.mapped = true;
  auto range = chunk.buffer->mapped_range();
  if (range.empty()) {
    std::fprintf(stderr, "oskel: a mapped staging chunk\n");
    std::abort();
  }
  return range;
}

// Encodes the pending copies; the lock is held.
void encode_pending(const StagingBelt& belt, gpu::CommandEncoder& encoder) {
  BeltState& state = *belt.state;
  for (const PendingCopy& copy : state.pending) {
    if (const auto* b = std::get_if<BufferCopy>(&copy)) {
      encoder.copy_buffer_to_buffer(b->chunk->buffer, b->source_offset, b->destination,
                                    b->destination_offset, b->bytes);
    } else {
      const auto& t = std::get<TextureRowsCopy>(copy);
      encoder.copy_buffer_to_texture({t.chunk->buffer, t.source_offset, t.padded_row},
                                     {t.destination, 0, 0, t.first_row}, t.destination->width(),
                                     t.rows);
    }
  }
  for (auto& chunk : state.active) {
    chunk->mapped = false;
    // Held weakly so that a late callback doesn't keep a dropped belt's channel alive; its chunk
    // then counts as lost. The callback takes just the channel lock: taking the belt lock would
    // deadlock if it ran during the submit in flush_locked.
    std::weak_ptr<ChunkChannel> channel = belt.channel;
    auto lost = belt.lost_chunks;
    encoder.map_buffer_on_submit(chunk->buffer, [channel, lost, chunk](gpu::MapStatus status) {
      auto c = channel.lock();
      if (status != gpu::MapStatus::Success || !c) {
        lost->fetch_add(1);
        return;
      }
      chunk->mapped = true;
      std::lock_guard lock(c->mutex);
      c->returned.push_back(chunk);
    });
  }
  state.active.clear();
  state.pending.clear();
  state.bytes_staged = 0;
  belt.pending->store(false);
}

void flush_locked(const StagingBelt& belt) {
  BeltState& state = *belt.state;
  if (state.pending.empty()) {
    belt.pending->store(false);
    return;
  }
  auto encoder = state.device->create_command_encoder("oskel uploads");
  encode_pending(belt, *encoder);
  state.device->queue().submit(encoder->finish());
  ++state.stats.submissions;
}

}  // namespace

std::uint32_t texture_row_bytes(const gpu::Texture& texture) {
  return gpu::format_texel_bytes(texture.format()) * texture.width();
}

StagingBelt belt_new(std::shared_ptr<gpu::Device> device) {
  StagingBelt belt;
  belt.mutex = std::make_shared<std::mutex>();
  belt.state = std::make_shared<BeltState>();
  belt.state->device = std::move(device);
  belt.channel = std::make_shared<ChunkChannel>();
  belt.lost_chunks = std::make_shared<std::atomic<std::uint64_t>>(0);
  belt.pending = std::make_shared<std::atomic<bool>>(false);
  return belt;
}

void belt_write_buffer(const StagingBelt& belt, const std::shared_ptr<gpu::Buffer>& buffer,
                       std::uint64_t offset, std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  const std::uint64_t reserved = round_up(bytes.size(), 4);
  std::lock_guard lock(*belt.mutex);
  BeltState& state = *belt.state;
  // The flush must come before find_room, because it empties the active list and gives those
  // chunks to the GPU. A single write above the threshold still goes through: with nothing pending
  // the flush does nothing, and the write gets a chunk large enough for it.
  if (reserved + state.bytes_staged > kFlushThreshold) flush_locked(belt);
  auto chunk = find_room(state, *belt.channel, reserved, 8);
  const std::uint64_t at = round_up(chunk->cursor, 8);
  chunk->cursor = at + reserved;
  std::memcpy(mapped(*chunk).data() + at, bytes.data(), bytes.size());
  state.pending.push_back(BufferCopy{buffer, offset, chunk, at, bytes.size()});
  state.bytes_staged += reserved;
  ++state.stats.writes;
  state.stats.bytes_written += bytes.size();
  belt.pending->store(true);
}

void belt_write_texture_rows(const StagingBelt& belt, const std::shared_ptr<gpu::Texture>& texture,
                             std::uint32_t first_row, std::span<const std::byte> bytes) {
  const std::uint32_t row = texture_row_bytes(*texture);
  const auto rows = static_cast<std::uint32_t>(bytes.size() / row);
  if (rows == 0) return;
  // A 400-byte row takes 512 bytes in the chunk, so three rows take 1536; the gap after each row
  // is left unwritten.
  const auto padded = static_cast<std::uint32_t>(round_up(row, 256));
  const std::uint64_t size = std::uint64_t{padded} * rows;
  std::lock_guard lock(*belt.mutex);
  BeltState& state = *belt.state;
  if (size + state.bytes_staged > kFlushThreshold) flush_locked(belt);
  auto chunk = find_room(state, *belt.channel, size, 256);
  const std::uint64_t at = round_up(chunk->cursor, 256);
  chunk->cursor = at + size;
  std::byte* out = mapped(*chunk).data() + at;
  if (row == padded) {
    std::memcpy(out, bytes.data(), size);
  } else {
    for (std::uint32_t i = 0; i < rows; ++i) {
      std::memcpy(out + std::uint64_t{i} * padded, bytes.data() + std::uint64_t{i} * row, row);
    }
  }
  state.pending.push_back(TextureRowsCopy{texture, first_row, rows, padded, chunk, at, size});
  state.bytes_staged += size;
  ++state.stats.writes;
  state.stats.bytes_written += size;
  belt.pending->store(true);
}

void belt_finish_into(const StagingBelt& belt, gpu::CommandEncoder& encoder) {
  // Read without the lock, so a write still in progress on another thread may have to wait for the
  // next call.
  if (!belt.pending->load()) return;
  std::lock_guard lock(*belt.mutex);
  if (belt.state->pending.empty() && belt.state->active.empty()) return;
  encode_pending(belt, encoder);
  ++belt.state->stats.encodes;
}

void belt_flush(const StagingBelt& belt) {
  if (!belt.pending->load()) return;
  std::lock_guard lock(*belt.mutex);
  flush_locked(belt);
}

std::uint64_t belt_lost_chunks(const StagingBelt& belt) {
  return belt.lost_chunks->load();
}

BeltStats belt_stats(const StagingBelt& belt) {
  std::lock_guard lock(*belt.mutex);
  return belt.state->stats;
}

std::size_t belt_free_chunks(const StagingBelt& belt) {
  std::lock_guard lock(*belt.mutex);
  // Without this, chunks waiting in the channel would be missing from the count; asking for the
  // count therefore changes the free list.
  recall(*belt.state, *belt.channel);
  return belt.state->free.size();
}

}  // namespace oskel
