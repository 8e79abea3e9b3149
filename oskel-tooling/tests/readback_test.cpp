// The readback ring on the software driver: pitches, order, and waiting only
// when every slot is in flight.

#include "oskel-tooling/readback.h"

#include <gtest/gtest.h>

#include "oskel-app/gpu_context.h"
#include "oskel-render/gpu_choice.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

// The row arithmetic is checked without a GPU: rows are padded to multiples of 256 bytes, so 65
// pixels of 4 bytes, 260 in all, take 512. The ring tests then fill a texture with one byte value
// per frame and recognise each frame by that value when it returns. A round runs make_room,
// copy_frame, the queue's submit and then submitted, in that order. The last test breaks the order
// at both ends and expects the process to die.
TEST(ReadbackRows, PitchAndUnpadding) {
  EXPECT_EQ(padded_bytes_per_row(100), 512u);
  EXPECT_EQ(padded_bytes_per_row(64), 256u);
  EXPECT_EQ(padded_bytes_per_row(65), 512u);
  EXPECT_EQ(padded_bytes_per_row(1), 256u);
  std::vector<std::byte> padded(256 * 2, std::byte{9});
  padded[0] = std::byte{1};
  padded[256] = std::byte{2};
  const auto tight = unpad_rows(padded, 1, 2, 256);
  EXPECT_EQ(tight, (std::vector<std::uint8_t>{1, 9, 9, 9, 2, 9, 9, 9}));
}

class ReadbackRing : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    auto instance = make_gpu_instance();
    ASSERT_TRUE(instance) << instance.error().message;
    m_instance = *instance;
    auto choice = choose_gpu(*m_instance, nullptr, {}, false);
    ASSERT_TRUE(choice) << choice.error().message;
    device = choice->device;
    // A width of 65 is one pixel more than fits a 256 byte row, so the ring's rows carry padding
    // that has to be stripped again.
    texture = device->create_texture({"offscreen", 65, 10, 1, gpu::TextureFormat::Rgba8Unorm,
                                      gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc});
  }

  // Fills the texture with `value` and copies it into the ring as `frame`.
  void copy(Readback& ring, std::uint8_t value, std::uint64_t frame) {
    std::vector<std::byte> bytes(65 * 10 * 4, std::byte{value});
    // The upload uses tight rows of 260 bytes; the padded pitch applies to the ring's buffers
    // only.
    device->queue().write_texture({texture, 0, 0, 0}, bytes, 65 * 4, 65, 10);
    auto encoder = device->create_command_encoder("frame");
    ring.copy_frame(*encoder, texture, {.frame = frame, .snap = true});
    device->queue().submit(encoder->finish());
    // Has to follow the submit: without it the ring cannot wait for this copy.
    ring.submitted();
  }

  std::shared_ptr<gpu::Instance> m_instance;
  std::shared_ptr<gpu::Device> device;
  std::shared_ptr<gpu::Texture> texture;
};

TEST_F(ReadbackRing, FramesComeBackInCopyOrderAndWaitOnlyWhenFull) {
  Readback ring(device, 65, 10);
  EXPECT_EQ(ring.pitch(), 512u);
  // Ten rows of 512 bytes, with the last row padded as well.
  EXPECT_EQ(ring.slot_size(), 5120u);
  // With nothing in flight, all three calls return empty.
  EXPECT_TRUE(ring.make_room().empty());
  EXPECT_TRUE(ring.ready_frames().empty());
  EXPECT_TRUE(ring.finish().empty());

  for (std::uint8_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(ring.make_room().empty());
    copy(ring, static_cast<std::uint8_t>(10 + i), i);
  }
  EXPECT_EQ(ring.in_flight(), 3u);
  // Full: the oldest frame comes back, and its slot takes the fourth copy.
  const auto oldest = ring.make_room();
  ASSERT_EQ(oldest.size(), 1u);
  EXPECT_EQ(oldest[0].flags.frame, 0u);
  // All 2600 bytes are compared, so a padding byte left in or a shifted row would show.
  EXPECT_EQ(oldest[0].pixels, std::vector<std::uint8_t>(65 * 10 * 4, 10));
  copy(ring, 13, 3);

  // How many frames are ready here depends on the driver's progress. finish waits for the others,
  // so only the total of three and their order are fixed.
  std::vector<ReadbackFrame> rest = ring.ready_frames();
  for (auto& frame : ring.finish()) rest.push_back(std::move(frame));
  ASSERT_EQ(rest.size(), 3u);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(rest[i].flags, (FrameOutputFlags{.frame = i + 1, .snap = true}));
    EXPECT_EQ(rest[i].pixels.size(), 65u * 10 * 4);
    // Frame 0 has already left, so index 0 holds frame 1 with value 11, and index 2 holds frame 3
    // with value 13.
    EXPECT_EQ(rest[i].pixels.front(), 11 + i);
    EXPECT_EQ(rest[i].pixels.back(), 11 + i);
  }
}

TEST_F(ReadbackRing, BrokenCallingOrderIsAProgrammingError) {
  Readback ring(device, 65, 10);
  for (std::uint8_t i = 0; i < 3; ++i) copy(ring, i, i);
  // EXPECT_DEATH runs the copy in a child process, so this ring still has its three copies in
  // flight afterwards.
  EXPECT_DEATH(copy(ring, 3, 3), "Readback::make_room first");
  // A copy whose submission the ring was never told of cannot be waited for.
  Readback untold(device, 65, 10);
  // The same steps as the fixture's copy, without the closing call to submitted.
  auto encoder = device->create_command_encoder("frame");
  untold.copy_frame(*encoder, texture, {.frame = 0, .snap = true});
  device->queue().submit(encoder->finish());
  EXPECT_DEATH(untold.finish(), "Readback::submitted after submitting the copy");
}

}  // namespace
}  // namespace oskel
