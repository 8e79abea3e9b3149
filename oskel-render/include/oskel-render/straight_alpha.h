#pragma once
// Premultiplied frames for surfaces that expect straight alpha: the frame is
// drawn into "premultiplied composition" and converted into the surface with
// one full-screen pass.

#include <cstdint>
#include <memory>

#include "gpu/gpu.h"

namespace oskel {

struct StraightAlpha {
  std::shared_ptr<kiv::gpu::Device> device;
  kiv::gpu::TextureFormat format = kiv::gpu::TextureFormat::Bgra8UnormSrgb;
  std::shared_ptr<kiv::gpu::Texture> texture;  // "premultiplied composition"
  std::shared_ptr<kiv::gpu::TextureView> view;
  std::shared_ptr<kiv::gpu::BindGroupLayout> layout;
  std::shared_ptr<kiv::gpu::BindGroup> source;         // "alpha source"
  std::shared_ptr<kiv::gpu::RenderPipeline> pipeline;  // "straight alpha"
};

StraightAlpha straight_alpha_new(std::shared_ptr<kiv::gpu::Device> device,
                                 kiv::gpu::TextureFormat format, std::uint32_t width,
                                 std::uint32_t height);
// Remakes the texture only when the size differs (0 counts as 1).
void straight_alpha_resize(StraightAlpha& converter, std::uint32_t width, std::uint32_t height);
void straight_alpha_encode(const StraightAlpha& converter, kiv::gpu::CommandEncoder& encoder,
                           const std::shared_ptr<kiv::gpu::TextureView>& surface_view);

}  // namespace oskel
