#include "oskel-tooling/desktop_composite.h"

#include <cmath>
#include <span>

#include "desktop_backdrop_frag_spv.h"
#include "desktop_blur_frag_spv.h"
#include "desktop_full_vert_spv.h"
#include "desktop_mask_frag_spv.h"
#include "desktop_quad_vert_spv.h"
#include "desktop_shadow_frag_spv.h"
#include "desktop_window_frag_spv.h"

namespace oskel {

namespace gpu = kiv::gpu;

namespace {

constexpr gpu::TextureFormat kColour = gpu::TextureFormat::Rgba8UnormSrgb;
constexpr gpu::TextureFormat kMask = gpu::TextureFormat::R16Float;
constexpr float kKeyShadow = 14, kShadow = 6;  // sigma in points
constexpr float kKeyOffset = 14, kOffset = 5;  // points down
constexpr float kKeyOpacity = 0.5f, kOpacity = 0.32f;
constexpr std::uint32_t kDown = 4;  // window pixels per mask texel, each way

// Mask texels across `pixels` window pixels, the last one partly covered.
std::uint32_t mask_texels(std::uint32_t pixels) {
  return (pixels + kDown - 1) / kDown;
}

float round_away(float v) {
  return std::round(v);
}

}  // namespace

std::uint32_t shadow_reach(float scale) {
  return static_cast<std::uint32_t>(std::ceil(scale * kKeyShadow * 3.0f * 0.25f));
}

WindowUniform window_uniform(const WindowPlacement& window, std::uint32_t out_width,
                             std::uint32_t out_height, float scale) {
  const std::uint32_t reach = shadow_reach(scale);
  WindowUniform u;
  u.origin = {round_away(window.origin[0] * scale), round_away(window.origin[1] * scale)};
  u.size = {static_cast<float>(window.width), static_cast<float>(window.height)};
  u.out_size = {static_cast<float>(out_width), static_cast<float>(out_height)};
  u.shadow_offset = {0, (window.key ? kKeyOffset : kOffset) * scale};
  const std::uint32_t mask_width = mask_texels(window.width) + 2 * reach;
  const std::uint32_t mask_height = mask_texels(window.height) + 2 * reach;
  u.mask_size = {static_cast<float>(mask_width), static_cast<float>(mask_height)};
  u.radius = window.corner_radius * scale;
  u.pad = 4.0f * static_cast<float>(reach);
  u.sigma = (window.key ? kKeyShadow : kShadow) * scale * 0.25f;
  u.opacity = window.key ? kKeyOpacity : kOpacity;
  return u;
}

DesktopComposite::DesktopComposite(std::shared_ptr<gpu::Device> device, const Rgba8& backdrop)
    : m_device(std::move(device)) {
  constexpr std::uint32_t both = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment;
  m_layout = m_device->create_bind_group_layout(
      "desktop", {{0, both, gpu::BindingType::UniformBuffer, false, 64},
                  {1, gpu::ShaderStage::Fragment, gpu::BindingType::Texture, false, 0},
                  {2, gpu::ShaderStage::Fragment, gpu::BindingType::Sampler, false, 0}});
  const auto layout = m_device->create_pipeline_layout("desktop", {m_layout});
  m_sampler = m_device->create_sampler({"desktop shadow", gpu::AddressMode::ClampToEdge,
                                        gpu::FilterMode::Linear, gpu::FilterMode::Linear,
                                        gpu::FilterMode::Linear, 0, 32});
  auto module = [&](std::span<const std::uint32_t> words) {
    return m_device->create_shader_module("desktop", words);
  };
  const auto full = module(k_desktop_full_vert);
  const auto quad = module(k_desktop_quad_vert);
  auto pipeline = [&](std::shared_ptr<gpu::ShaderModule> vertex, bool shadow_quad,
                      std::span<const std::uint32_t> fragment, std::optional<bool> vertical,
                      gpu::TextureFormat format, bool blend) {
    gpu::RenderPipelineDescriptor d;
    d.label = "desktop";
    d.layout = layout;
    d.vertex_module = std::move(vertex);
    d.fragment_module = module(fragment);
    d.constants.push_back({0, shadow_quad || vertical.value_or(false) ? 1u : 0u});
    d.format = format;
    if (blend) d.blend = gpu::kBlendPremultipliedOver;
    return m_device->create_render_pipeline(d);
  };
  m_backdrop = pipeline(full, false, k_desktop_backdrop_frag, {}, kColour, false);
  m_window = pipeline(quad, false, k_desktop_window_frag, {}, kColour, true);
  m_shadow = pipeline(quad, true, k_desktop_shadow_frag, {}, kColour, true);
  m_mask = pipeline(full, false, k_desktop_mask_frag, {}, kMask, false);
  m_blur_x = pipeline(full, false, k_desktop_blur_frag, false, kMask, false);
  m_blur_y = pipeline(full, false, k_desktop_blur_frag, true, kMask, false);

  const std::uint32_t w = std::max(backdrop.width, 1u), h = std::max(backdrop.height, 1u);
  auto texture =
      m_device->create_texture({"desktop backdrop", w, h, 1, kColour,
                                gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  if (backdrop.pixels.size() == std::size_t{w} * h * 4)
    m_device->queue().write_texture({texture, 0, 0, 0}, std::as_bytes(std::span(backdrop.pixels)),
                                    w * 4, w, h);
  // The backdrop pass reads no window record; its buffer stays zero.
  auto zero = m_device->create_buffer(
      {"desktop window", 64, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
  const std::array<float, 16> zeros{};
  m_device->queue().write_buffer(zero, 0, std::as_bytes(std::span(zeros)));
  m_backdrop_group =
      m_device->create_bind_group("desktop", m_layout,
                                  {{0, zero, 0, 0, nullptr, nullptr},
                                   {1, nullptr, 0, 0, texture->create_view(), nullptr},
                                   {2, nullptr, 0, 0, nullptr, m_sampler}});
}

DesktopWindowGpu& DesktopComposite::window(std::size_t index, std::uint32_t width,
                                           std::uint32_t height, float scale) {
  if (m_windows.size() <= index) m_windows.resize(index + 1);
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  std::optional<DesktopWindowGpu>& slot = m_windows[index];
  if (slot && slot->width == width && slot->height == height) return *slot;
  DesktopWindowGpu g;
  g.width = width;
  g.height = height;
  g.reach = shadow_reach(scale);
  const std::uint32_t usage = gpu::TextureUsage::TextureBinding |
                              gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopyDst |
                              gpu::TextureUsage::CopySrc;
  gpu::TextureDescriptor colour{"desktop window", width, height, 1, kColour, usage};
  colour.view_formats = {gpu::format_without_srgb(kColour)};
  g.texture = m_device->create_texture(colour);
  g.view = g.texture->create_view();
  g.linear_view = g.texture->create_view_as(gpu::format_without_srgb(kColour));
  g.uniform = m_device->create_buffer(
      {"desktop window", 64, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
  const std::uint32_t mask_w = (width + 3) / 4 + 2 * g.reach;
  const std::uint32_t mask_h = (height + 3) / 4 + 2 * g.reach;
  auto mask = [&] {
    return m_device->create_texture(
        {"desktop shadow", std::max(mask_w, 1u), std::max(mask_h, 1u), 1, kMask,
         gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment});
  };
  g.mask_a = mask();
  g.mask_b = mask();
  auto group = [&](const std::shared_ptr<gpu::TextureView>& view) {
    return m_device->create_bind_group("desktop", m_layout,
                                       {{0, g.uniform, 0, 0, nullptr, nullptr},
                                        {1, nullptr, 0, 0, view, nullptr},
                                        {2, nullptr, 0, 0, nullptr, m_sampler}});
  };
  g.window_group = group(g.view);
  g.mask_a_group = group(g.mask_a->create_view());
  g.mask_b_group = group(g.mask_b->create_view());
  slot = std::move(g);
  return *slot;
}

void DesktopComposite::write_uniform(std::size_t index, const WindowUniform& uniform) {
  m_device->queue().write_buffer(m_windows.at(index)->uniform, 0,
                                 std::as_bytes(std::span(&uniform, 1)));
}

void DesktopComposite::encode(gpu::CommandEncoder& encoder,
                              const std::shared_ptr<gpu::TextureView>& output,
                              const std::vector<CompositeDraw>& draws) {
  auto full_pass = [&](const std::shared_ptr<gpu::Texture>& target,
                       const std::shared_ptr<gpu::RenderPipeline>& pipeline,
                       const std::shared_ptr<gpu::BindGroup>& group) {
    gpu::RenderPass& pass = encoder.begin_render_pass(
        {"desktop", target->create_view(), gpu::LoadOp::Clear, {0, 0, 0, 0}, std::nullopt});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
  };
  for (const CompositeDraw& draw : draws) {
    if (!draw.shadow) continue;
    const DesktopWindowGpu& g = *m_windows.at(draw.window);
    full_pass(g.mask_a, m_mask, g.window_group);
    full_pass(g.mask_b, m_blur_x, g.mask_a_group);
    full_pass(g.mask_a, m_blur_y, g.mask_b_group);
  }
  gpu::RenderPass& pass = encoder.begin_render_pass(
      {"desktop", output, gpu::LoadOp::Clear, {0, 0, 0, 1}, std::nullopt});
  pass.set_pipeline(m_backdrop);
  pass.set_bind_group(0, m_backdrop_group);
  pass.draw(3);
  for (const CompositeDraw& draw : draws) {
    const DesktopWindowGpu& g = *m_windows.at(draw.window);
    if (draw.shadow) {
      pass.set_pipeline(m_shadow);
      pass.set_bind_group(0, g.mask_a_group);
      pass.draw(6);
    }
    pass.set_pipeline(m_window);
    pass.set_bind_group(0, g.window_group);
    pass.draw(6);
  }
  pass.end();
}

}  // namespace oskel
