#pragma once
// The picture of a "--desktop" frame: the backdrop, then every visible
// window from the bottom of the stack up, each over a soft drop shadow and
// cut to its rounded corners. Each window renders into a texture of its own
// (`DesktopWindowGpu`); the shadow is a quarter-resolution coverage mask,
// blurred in two passes. All colours blend in linear light, premultiplied.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/gpu.h"
#include "oskel-app/desktop_window.h"
#include "oskel-tooling/desktop_backdrop.h"

namespace oskel {

// One window's record for the shaders, in device pixels (16 floats).
struct WindowUniform {
  std::array<float, 2> origin{};
  std::array<float, 2> size{};
  std::array<float, 2> out_size{};
  std::array<float, 2> shadow_offset{};
  std::array<float, 2> mask_size{};
  float radius = 0;
  float pad = 0;
  float sigma = 0;  // mask texels
  float opacity = 0;
  std::array<float, 2> unused{};
};
static_assert(sizeof(WindowUniform) == 64);

// The blur's reach in mask texels for the largest shadow at `scale`.
std::uint32_t shadow_reach(float scale);

struct WindowPlacement {
  std::array<float, 2> origin;  // window's corner in output points
  std::uint32_t width, height;  // pixels
  float corner_radius;          // points
  bool key;                     // the key window of a focused desktop
};

// The uniform for a window; the key window's shadow is larger, softer and
// darker.
WindowUniform window_uniform(const WindowPlacement& window, std::uint32_t out_width,
                             std::uint32_t out_height, float scale);

// The window renders into `view`, or into `linear_view` when it encodes its
// colours itself.
struct DesktopWindowGpu : DesktopTarget {
  std::uint32_t width = 0, height = 0;
  std::uint32_t reach = 0;  // P
  std::shared_ptr<kiv::gpu::Texture> texture;
  std::shared_ptr<kiv::gpu::Buffer> uniform;
  std::shared_ptr<kiv::gpu::Texture> mask_a, mask_b;
  std::shared_ptr<kiv::gpu::BindGroup> window_group, mask_a_group, mask_b_group;
};

struct CompositeDraw {
  std::size_t window = 0;
  bool shadow = true;
};

class DesktopComposite {
 public:
  // The pipelines and the backdrop (W × H pixels, opaque, premultiplied).
  DesktopComposite(std::shared_ptr<kiv::gpu::Device> device, const Rgba8& backdrop);

  // The window's textures, made anew when its pixel size changed; a window
  // keeps them while hidden.
  DesktopWindowGpu& window(std::size_t index, std::uint32_t width, std::uint32_t height,
                           float scale);
  void write_uniform(std::size_t index, const WindowUniform& uniform);

  // Shadows, then one pass into `output` (cleared to opaque black): the
  // backdrop and the windows of `draws`, bottom first.
  void encode(kiv::gpu::CommandEncoder& encoder,
              const std::shared_ptr<kiv::gpu::TextureView>& output,
              const std::vector<CompositeDraw>& draws);

 private:
  std::shared_ptr<kiv::gpu::Device> m_device;
  std::shared_ptr<kiv::gpu::BindGroupLayout> m_layout;
  std::shared_ptr<kiv::gpu::Sampler> m_sampler;
  std::shared_ptr<kiv::gpu::RenderPipeline> m_backdrop, m_window, m_shadow, m_mask, m_blur_x,
      m_blur_y;
  std::shared_ptr<kiv::gpu::BindGroup> m_backdrop_group;
  std::vector<std::optional<DesktopWindowGpu>> m_windows;
};

}  // namespace oskel
