#pragma once
// Frames back from the GPU without waiting on the frame just drawn: each
// wanted frame is copied into one of three mappable buffers in the frame's
// own command buffer and collected a few frames later. The oldest copy is
// waited for only when all three are in flight or the run ends, and frames
// always come back in the order they were copied.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gpu/gpu.h"

namespace oskel {

// What a rendered frame is wanted for; it travels with the frame's copy.
struct FrameOutputFlags {
  std::uint64_t frame = 0;
  bool dump = false;   // --out file (and --strip sample)
  bool video = false;  // the video writer
  bool snap = false;   // the --snap file
  bool operator==(const FrameOutputFlags&) const = default;
};

struct ReadbackFrame {
  FrameOutputFlags flags;
  std::vector<std::uint8_t> pixels;  // RGBA, tightly packed rows, top to bottom
};

// The row pitch of a copy: width × 4 rounded up to a multiple of 256 bytes.
std::uint32_t padded_bytes_per_row(std::uint32_t width);

// The tight rows of a padded copy.
std::vector<std::uint8_t> unpad_rows(std::span<const std::byte> bytes, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t pitch);

class Readback {
 public:
  static constexpr std::size_t kSlots = 3;

  Readback(std::shared_ptr<kiv::gpu::Device> device, std::uint32_t width, std::uint32_t height);

  // Before every copy: the oldest frame when all slots are in flight (waiting
  // for it), else nothing.
  std::vector<ReadbackFrame> make_room();
  // Records a copy of `texture` (the frame's size) into the next slot.
  void copy_frame(kiv::gpu::CommandEncoder& encoder,
                  const std::shared_ptr<kiv::gpu::Texture>& texture, FrameOutputFlags flags);
  // Right after the command buffer holding the copies was submitted.
  void submitted();
  // The frames at the front whose copies have finished, without waiting.
  std::vector<ReadbackFrame> ready_frames();
  // Every frame still in flight, oldest first, waiting for each.
  std::vector<ReadbackFrame> finish();

  std::size_t in_flight() const { return m_pending.size(); }
  std::uint32_t pitch() const { return m_pitch; }
  std::uint64_t slot_size() const { return std::uint64_t{m_pitch} * m_height; }

 private:
  struct Slot {
    std::shared_ptr<kiv::gpu::Buffer> buffer;
    std::shared_ptr<std::atomic<bool>> ready = std::make_shared<std::atomic<bool>>(false);
  };
  struct Pending {
    FrameOutputFlags flags;
    std::size_t slot = 0;
    bool submitted = false;
  };
  std::optional<ReadbackFrame> take(bool wait);

  std::shared_ptr<kiv::gpu::Device> m_device;
  std::uint32_t m_width = 0, m_height = 0, m_pitch = 0;
  std::vector<Slot> m_slots;
  std::deque<Pending> m_pending;
  std::size_t m_cursor = 0;
};

}  // namespace oskel
