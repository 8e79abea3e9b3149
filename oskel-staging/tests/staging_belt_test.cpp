/*
 * Runs the belt on a software device and checks both the bytes that land in the targets and the
 * belt's own lists, cursors and counters. Tests whose copies should reach the GPU call submit,
 * which encodes, submits and polls. Polling lets the chunks come back, so the free-list checks
 * follow it.
 */
#include "oskel-staging/staging_belt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>

#include "gpu/readback.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

struct Gpu {
  std::shared_ptr<gpu::Instance> instance;
  std::shared_ptr<gpu::Device> device;
  Gpu() {
    kiv::testkit::use_software_gpu();
    instance = *gpu::Instance::create({.validation = true});
    auto adapter = *instance->request_adapter(gpu::PowerPreference::LowPower);
    device = *adapter->request_device({"belt", {}, {}});
  }
  // Runs before the members are released, so it covers messages raised up to the end of the test
  // body. The device, declared last, is then released before the instance.
  ~Gpu() { EXPECT_EQ(instance->validation_messages(), 0u); }
};

std::vector<std::byte> bytes(std::size_t n, int seed = 0) {
  std::vector<std::byte> out(n);
  // The seed shifts the pattern so that two writes can be told apart: seed 1 starts 1, 8 and seed
  // 2 starts 2, 9.
  for (std::size_t i = 0; i < n; ++i) out[i] = std::byte((i * 7 + seed) & 0xff);
  return out;
}

void submit(Gpu& g, const StagingBelt& belt) {
  auto encoder = g.device->create_command_encoder();
  belt_finish_into(belt, *encoder);
  g.device->queue().submit(encoder->finish());
  g.device->poll(true);
}

TEST(StagingBelt, BufferWritesLandWithTheirOffsetsAndPadding) {
  Gpu g;
  StagingBelt belt = belt_new(g.device);
  auto target = g.device->create_buffer(
      {"t", 2048,
       gpu::BufferUsage::CopyDst | gpu::BufferUsage::CopySrc | gpu::BufferUsage::MapRead});
  const auto a = bytes(1000, 1);
  const auto b = bytes(130, 2);
  belt_write_buffer(belt, target, 0, a);
  belt_write_buffer(belt, target, 1024, b);
  // 1000 is already a multiple of 4, while 130 is rounded up to 132.
  EXPECT_EQ(belt.state->bytes_staged, 1000u + 132u);
  EXPECT_EQ(belt.state->active[0]->cursor, 1000u + 132u);  // 1000 is 8-aligned
  submit(g, belt);
  const auto* data = target->mapped_range().data();
  EXPECT_EQ(std::memcmp(data, a.data(), a.size()), 0);
  EXPECT_EQ(std::memcmp(data + 1024, b.data(), b.size()), 0);
}

TEST(StagingBelt, TextureRowsArePaddedTo256Bytes) {
  Gpu g;
  StagingBelt belt = belt_new(g.device);
  auto texture = g.device->create_texture(
      {"t", 100, 3, 1, gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureUsage::CopyDst});
  const auto rows = bytes(400 * 3 + 17);  // trailing bytes short of a row are ignored
  belt_write_texture_rows(belt, texture, 0, rows);
  // 100 texels of 4 bytes make a 400-byte row, padded to 512, and 3 * 512 = 1536.
  EXPECT_EQ(belt.state->bytes_staged, 1536u);
  submit(g, belt);
  const auto back = gpu::read_texture(*g.device, texture);
  EXPECT_EQ(std::memcmp(back.data(), rows.data(), 1200), 0);
}

TEST(StagingBelt, ChunkSizesAndTheFreeListLimits) {
  Gpu g;
  StagingBelt belt = belt_new(g.device);
  auto target = g.device->create_buffer({"t", 4u << 20, gpu::BufferUsage::CopyDst});
  belt_write_buffer(belt, target, 0, bytes(200 * 1024));
  EXPECT_EQ(belt.state->active.back()->size, 256u * 1024);
  StagingBelt small = belt_new(g.device);
  belt_write_buffer(small, target, 0, bytes(10));
  EXPECT_EQ(small.state->active.back()->size, 128u * 1024);
  submit(g, small);
  EXPECT_EQ(belt_free_chunks(small), 1u);  // came back and is reused
  belt_write_buffer(small, target, 0, bytes(10));
  EXPECT_EQ(belt_stats(small).chunks_created, 1u);

  StagingBelt large = belt_new(g.device);
  belt_write_buffer(large, target, 0, bytes(2u << 20));
  submit(g, large);
  EXPECT_EQ(belt_free_chunks(large), 0u);  // over 1 MiB: destroyed

  // Nine chunks come back at once: eight are kept, the ninth is destroyed.
  StagingBelt many = belt_new(g.device);
  // Two 100 KiB writes don't fit in one 128 KiB chunk, so each write opens its own. The eight kept
  // add up to 1 MiB, under the 4 MiB limit, so the count limit decides.
  for (int i = 0; i < 9; ++i) belt_write_buffer(many, target, 0, bytes(100 * 1024));
  EXPECT_EQ(many.state->active.size(), 9u);
  submit(g, many);
  EXPECT_EQ(belt_free_chunks(many), 8u);
}

TEST(StagingBelt, OverflowSubmitsThePendingCopiesFirst) {
  Gpu g;
  StagingBelt belt = belt_new(g.device);
  auto target = g.device->create_buffer({"t", 20u << 20, gpu::BufferUsage::CopyDst});
  belt_write_buffer(belt, target, 0, bytes(10u << 20));
  // 10 MiB plus 8 MiB passes the 16 MiB threshold, so the first copy is submitted alone and the
  // second stays pending.
  belt_write_buffer(belt, target, 10u << 20, bytes(8u << 20));
  EXPECT_EQ(belt_stats(belt).submissions, 1u);
  EXPECT_EQ(belt.state->pending.size(), 1u);
  submit(g, belt);
}

TEST(StagingBelt, CopiesDroppedUnsubmittedCountAsLost) {
  Gpu g;
  StagingBelt belt = belt_new(g.device);
  auto target = g.device->create_buffer({"t", 64, gpu::BufferUsage::CopyDst});
  belt_write_buffer(belt, target, 0, bytes(64));
  {
    auto encoder = g.device->create_command_encoder();
    // The encoder goes away at the closing brace without a submit, and the map callback must have
    // reported failure by then. The write used one chunk, hence a count of 1.
    belt_finish_into(belt, *encoder);
  }
  EXPECT_EQ(belt_lost_chunks(belt), 1u);
}

}  // namespace
}  // namespace oskel
