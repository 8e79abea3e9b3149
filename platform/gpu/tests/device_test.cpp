/*
 * Runs the GPU layer on a real driver without a window: clearing, copying, mapping, timestamps,
 * and start-up when the driver or loader is absent. The rendering tests share one pattern, which
 * is to record into an encoder, submit, wait with poll(true) and then compare bytes read back on
 * the host. Those that submit work also expect the validation layer to have stayed silent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gpu/gpu.h"
#include "gpu/readback.h"

namespace kiv::gpu {
namespace {

// Members are destroyed in reverse order, so the device is let go before the adapter and the
// instance.
struct Gpu {
  std::shared_ptr<Instance> instance;
  std::shared_ptr<Adapter> adapter;
  std::shared_ptr<Device> device;
};

Gpu open_gpu() {
  Gpu gpu;
  // Limits the software driver to two threads; the last argument, 0, keeps a value already set in
  // the environment.
  setenv("LP_NUM_THREADS", "2", 0);
  auto instance = Instance::create({.validation = true});
  EXPECT_TRUE(instance) << instance.error().message;
  gpu.instance = *instance;
  auto adapter = gpu.instance->request_adapter(PowerPreference::LowPower);
  EXPECT_TRUE(adapter) << adapter.error().message;
  gpu.adapter = *adapter;
  auto device = gpu.adapter->request_device({"test", {.timestamp_query = true}, {}});
  EXPECT_TRUE(device) << device.error().message;
  gpu.device = *device;
  return gpu;
}

TEST(GpuDevice, ClearsAnOffscreenTextureAndReadsItBack) {
  Gpu gpu = open_gpu();
  auto texture = gpu.device->create_texture(
      {"target", 4, 3, 1, TextureFormat::Rgba8Unorm, TextureUsage::RenderAttachment});
  auto encoder = gpu.device->create_command_encoder();
  RenderPass& pass = encoder->begin_render_pass(
      {"frame", texture->create_view(), LoadOp::Clear, {1, 0.5, 0, 1}, {}});
  pass.end();
  gpu.device->queue().submit(encoder->finish());
  const auto pixels = read_texture(*gpu.device, texture);
  ASSERT_EQ(pixels.size(), 4u * 3u * 4u);
  // Four bytes per pixel in the order red, green, blue, alpha. Green was cleared to 0.5, and 0.5 *
  // 255 = 127.5 may round either way, hence the tolerance of 1.
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(static_cast<int>(pixels[i]), 255);
    EXPECT_NEAR(static_cast<int>(pixels[i + 1]), 128, 1);
    EXPECT_EQ(static_cast<int>(pixels[i + 2]), 0);
    EXPECT_EQ(static_cast<int>(pixels[i + 3]), 255);
  }
  EXPECT_EQ(gpu.instance->validation_messages(), 0u);
}

TEST(GpuDevice, QueueWritesLandBeforeTheNextSubmitAndCopiesChain) {
  Gpu gpu = open_gpu();
  auto source =
      gpu.device->create_buffer({"source", 16, BufferUsage::CopySrc | BufferUsage::CopyDst});
  const std::uint32_t words[4] = {1, 2, 3, 0xdeadbeef};
  gpu.device->queue().write_buffer(source, 0, std::as_bytes(std::span(words)));
  auto texture = gpu.device->create_texture(
      {"t", 2, 2, 1, TextureFormat::Rgba8Unorm, TextureUsage::CopyDst | TextureUsage::CopySrc});
  auto read = gpu.device->create_buffer({"read", 16, BufferUsage::MapRead | BufferUsage::CopyDst});
  auto encoder = gpu.device->create_command_encoder();
  // Rows are 8 bytes, two texels of 4, so the 16 bytes fill the 2x2 texture exactly. The last word
  // sits in the second row, and checking it shows that both rows made the trip.
  encoder->copy_buffer_to_texture({source, 0, 8}, {texture, 0, 0, 0}, 2, 2);
  encoder->copy_texture_to_buffer({texture, 0, 0, 0}, {read, 0, 8}, 2, 2);
  bool mapped = false;
  encoder->map_buffer_on_submit(read,
                                [&](MapStatus status) { mapped = status == MapStatus::Success; });
  gpu.device->queue().submit(encoder->finish());
  gpu.device->poll(true);
  // The callback must have run before the mapped range is read; it writes to a local, so the wait
  // above also keeps that reference valid.
  ASSERT_TRUE(mapped);
  std::uint32_t out[4];
  std::memcpy(out, read->mapped_range().data(), 16);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[3], 0xdeadbeefu);
  EXPECT_EQ(gpu.instance->validation_messages(), 0u);
}

TEST(GpuDevice, DroppedCommandBufferReportsItsMapRequestsLost) {
  Gpu gpu = open_gpu();
  auto buffer = gpu.device->create_buffer({"b", 16, BufferUsage::MapWrite | BufferUsage::CopySrc});
  // Starts as Success so that only the callback can turn it into Lost. It is declared outside the
  // block because the callback fires when the command buffer is destroyed there, never having been
  // submitted.
  MapStatus status = MapStatus::Success;
  {
    auto encoder = gpu.device->create_command_encoder();
    encoder->map_buffer_on_submit(buffer, [&](MapStatus s) { status = s; });
    CommandBuffer dropped = encoder->finish();
  }
  EXPECT_EQ(status, MapStatus::Lost);
}

TEST(GpuDevice, TimestampsResolveAroundARenderPass) {
  Gpu gpu = open_gpu();
  if (!gpu.device->features().timestamp_query) GTEST_SKIP() << "no timestamp queries";
  auto set = gpu.device->create_timestamp_query_set("ts", 2);
  // Two timestamps of 8 bytes each make 16. They are resolved into one buffer and copied to a
  // second one that the host can map.
  auto resolve =
      gpu.device->create_buffer({"resolve", 16, BufferUsage::QueryResolve | BufferUsage::CopySrc});
  auto read = gpu.device->create_buffer({"read", 16, BufferUsage::MapRead | BufferUsage::CopyDst});
  auto texture = gpu.device->create_texture(
      {"target", 8, 8, 1, TextureFormat::Rgba8Unorm, TextureUsage::RenderAttachment});
  auto encoder = gpu.device->create_command_encoder();
  RenderPass& pass = encoder->begin_render_pass(
      {"frame", texture->create_view(), LoadOp::Clear, {}, TimestampWrites{set, 0, 1}});
  pass.end();
  encoder->resolve_query_set(set, 0, 2, resolve, 0);
  encoder->copy_buffer_to_buffer(resolve, 0, read, 0, 16);
  gpu.device->queue().submit(encoder->finish());
  gpu.device->poll(true);
  std::uint64_t ticks[2];
  std::memcpy(ticks, read->mapped_range().data(), 16);
  EXPECT_NE(ticks[1], 0u);
  // Equal values are allowed, as a pass this small may begin and end within one tick.
  EXPECT_GE(ticks[1], ticks[0]);
  EXPECT_EQ(gpu.instance->validation_messages(), 0u);
}

TEST(GpuInstance, WithoutADriverEnumeratesNoAdapterInsteadOfCrashing) {
  setenv("VK_ICD_FILENAMES", "/nonexistent", 1);
  setenv("VK_DRIVER_FILES", "/nonexistent", 1);
  auto instance = Instance::create();
  // Cleared before a check can leave the test, so the false path does not reach later tests in the
  // same process.
  unsetenv("VK_ICD_FILENAMES");
  unsetenv("VK_DRIVER_FILES");
  // Without a driver the loader may already refuse to create an instance; that passes too, as long
  // as the error says something.
  if (!instance) {
    EXPECT_FALSE(instance.error().message.empty());
    return;
  }
  auto adapter = (*instance)->request_adapter(PowerPreference::LowPower);
  ASSERT_FALSE(adapter);
  EXPECT_EQ(adapter.error().message, "no GPU adapter found");
}

TEST(GpuInstance, WithoutALoaderReportsAClearError) {
  auto instance = Instance::create({.library = "libvulkan-missing.so.1"});
  ASSERT_FALSE(instance);
  // The text is put together in load_vulkan, so the two have to change together.
  EXPECT_EQ(instance.error().message, "no Vulkan loader: cannot open libvulkan-missing.so.1");
}

}  // namespace
}  // namespace kiv::gpu
