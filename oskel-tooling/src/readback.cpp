/*
 * Copies drawn textures back to host memory through a ring of kSlots buffers and hands the frames
 * out in the order they were copied, with the row padding removed. For each frame the caller runs
 * make_room, copy_frame, its own submit of the encoder, then submitted. After that ready_frames
 * collects what has arrived without waiting, while finish waits for the rest. m_pending lists the
 * copies in flight, oldest first, and a slot's ready flag, set by the map callback, tells take
 * when its bytes can be read. A call out of order aborts the program.
 */
#include "oskel-tooling/readback.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace oskel {

namespace gpu = kiv::gpu;

namespace {
// Broken calling order is a programming error of the run, not an input error.
[[noreturn]] void contract(const char* what) {
  std::fprintf(stderr, "oskel: %s\n", what);
  std::abort();
}
}  // namespace

std::uint32_t padded_bytes_per_row(std::uint32_t width) {
  // A row of 4-byte pixels is rounded up to a multiple of 256 bytes, which 64 pixels fill: width
  // 64 gives 256, width 65 gives 512.
  return (width + 63) / 64 * 256;
}

std::vector<std::uint8_t> unpad_rows(std::span<const std::byte> bytes, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t pitch) {
  const std::size_t row = std::size_t{width} * 4;
  // The last row may come without its padding: width 65, height 2 and pitch 512 need 512 + 260 =
  // 772 bytes. Height 0 is tested first because height - 1 would wrap.
  if (height > 0 && bytes.size() < std::size_t{pitch} * (height - 1) + row)
    contract("readback buffer shorter than its frame");
  std::vector<std::uint8_t> pixels(row * height);
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(pixels.data() + row * y, bytes.data() + std::size_t{pitch} * y, row);
  return pixels;
}

Readback::Readback(std::shared_ptr<gpu::Device> device, std::uint32_t width, std::uint32_t height)
    : m_device(std::move(device)),
      m_width(width),
      m_height(height),
      m_pitch(padded_bytes_per_row(width)) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot slot;
    slot.buffer = m_device->create_buffer(
        {"readback ring", slot_size(), gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    m_slots.push_back(std::move(slot));
  }
}

std::vector<ReadbackFrame> Readback::make_room() {
  std::vector<ReadbackFrame> frames;
  // Slots are used in turn, so the oldest pending copy holds the very slot m_cursor points at;
  // waiting for that one copy is enough.
  if (m_pending.size() == kSlots) frames.push_back(*take(true));
  return frames;
}

void Readback::copy_frame(gpu::CommandEncoder& encoder,
                          const std::shared_ptr<gpu::Texture>& texture, FrameOutputFlags flags) {
  if (m_pending.size() >= kSlots) contract("Readback::make_room first");
  Slot& slot = m_slots[m_cursor];
  encoder.copy_texture_to_buffer({texture, 0, 0, 0}, {slot.buffer, 0, m_pitch}, m_width, m_height);
  // The flag is still true from the slot's last use and must be cleared before the slot is pending
  // again.
  slot.ready->store(false, std::memory_order_release);
  // The buffer is host memory; it is readable once the GPU has finished the
  // command buffer that holds the copy.
  encoder.map_buffer_on_submit(slot.buffer, [ready = slot.ready](gpu::MapStatus status) {
    if (status != gpu::MapStatus::Success) {
      std::fprintf(stderr, "map readback: the copy's commands were lost\n");
      std::exit(2);
    }
    ready->store(true, std::memory_order_release);
  });
  m_pending.push_back({flags, m_cursor, false});
  m_cursor = (m_cursor + 1) % kSlots;
}

void Readback::submitted() {
  for (Pending& pending : m_pending) pending.submitted = true;
}

std::optional<ReadbackFrame> Readback::take(bool wait) {
  if (m_pending.empty()) return std::nullopt;
  const Pending front = m_pending.front();
  // The ready flag is set only after a submit, so waiting here for an unsubmitted copy would poll
  // forever.
  if (!front.submitted) contract("Readback::submitted after submitting the copy");
  const Slot& slot = m_slots[front.slot];
  while (!slot.ready->load(std::memory_order_acquire)) {
    if (!wait) return std::nullopt;
    m_device->poll(true);
  }
  m_pending.pop_front();
  return ReadbackFrame{front.flags,
                       unpad_rows(slot.buffer->mapped_range(), m_width, m_height, m_pitch)};
}

std::vector<ReadbackFrame> Readback::ready_frames() {
  m_device->poll(false);
  std::vector<ReadbackFrame> frames;
  while (auto frame = take(false)) frames.push_back(std::move(*frame));
  return frames;
}

std::vector<ReadbackFrame> Readback::finish() {
  std::vector<ReadbackFrame> frames;
  while (auto frame = take(true)) frames.push_back(std::move(*frame));
  return frames;
}

}  // namespace oskel
