/*
 * Copies one mip level of a texture into host memory and returns its bytes in tightly packed rows,
 * blocking until the GPU is done.
 */
#include "gpu/readback.h"

#include <cstring>

namespace kiv::gpu {

std::vector<std::byte> read_texture(Device& device, const std::shared_ptr<Texture>& texture,
                                    std::uint32_t mip_level) {
  // Each mip level halves the size but never goes below one texel: 4x3 at level 2 gives 1x1, since
  // 3 >> 2 is 0.
  const std::uint32_t width = std::max(1u, texture->width() >> mip_level);
  const std::uint32_t height = std::max(1u, texture->height() >> mip_level);
  const std::uint32_t row = width * format_texel_bytes(texture->format());
  auto buffer = device.create_buffer(
      {"readback", std::uint64_t{row} * height, BufferUsage::MapRead | BufferUsage::CopyDst});
  auto encoder = device.create_command_encoder("readback");
  encoder->copy_texture_to_buffer({texture, mip_level, 0, 0}, {buffer, 0, row}, width, height);
  device.queue().submit(encoder->finish());
  device.poll(true);
  std::vector<std::byte> out(static_cast<std::size_t>(row) * height);
  std::memcpy(out.data(), buffer->mapped_range().data(), out.size());
  return out;
}

}  // namespace kiv::gpu
