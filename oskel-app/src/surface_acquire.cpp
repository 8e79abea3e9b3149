/*
 * Gets a drawable texture from a window surface and chooses the configuration that surface runs
 * with. surface_ops wraps a surface, device and configuration as two callbacks, and
 * acquire_surface_texture drives them in a loop, counting failures in SurfaceStats.
 * surface_config_for builds a configuration from the surface's capabilities, and
 * render_target_format derives the drawing format from it. switch_surface_blend uses both to
 * change the blend mode of a live window.
 */
#include "oskel-app/surface_acquire.h"

#include <algorithm>
#include <cstdio>

namespace oskel {

// The surface is held by reference, so it must outlive the returned callbacks. The device pointer
// and configuration are copied, so a later change to the caller's config does not reach
// reconfigure.
SurfaceOps surface_ops(kiv::gpu::Surface& surface, const std::shared_ptr<kiv::gpu::Device>& device,
                       const kiv::gpu::SurfaceConfiguration& config) {
  return {[&surface] { return surface.get_current_texture(); },
          [&surface, device, config] { return surface.configure(device, config); }};
}

std::expected<kiv::gpu::SurfaceTexture, AcquireFailure> acquire_surface_texture(
    const SurfaceOps& surface, int reconfigurations, SurfaceStats& stats, Instant now) {
  for (;;) {
    auto texture = surface.acquire();
    if (texture) return std::move(*texture);
    using Kind = kiv::gpu::SurfaceErrorKind;
    switch (texture.error().kind) {
      // Occlusion returns at once, without spending a reconfiguration: a new configuration would
      // not uncover the window.
      case Kind::occluded:
        stats.count(StatCounter::failed_occluded, now);
        return std::unexpected(AcquireFailure::occluded);
      case Kind::outdated:
      case Kind::lost:
        stats.count(StatCounter::failed_outdated, now);
        break;
      // Error kinds not named above are counted and returned as timeouts too.
      default:
        stats.count(StatCounter::failed_timeout, now);
        return std::unexpected(AcquireFailure::timeout);
    }
    if (auto configured = surface.reconfigure(); !configured) {
      std::fprintf(stderr, "oskel: a surface refused its configuration: %s\n",
                   configured.error().message.c_str());
      return std::unexpected(AcquireFailure::refused);
    }
    // The budget is tested after reconfiguring, so even 0 leaves the surface freshly configured
    // for the caller's next attempt. With 1 the sequence is acquire, configure, acquire,
    // configure, then outdated.
    if (reconfigurations-- <= 0) return std::unexpected(AcquireFailure::outdated);
  }
}

std::optional<kiv::gpu::SurfaceConfiguration> surface_config_for(
    const kiv::gpu::SurfaceCapabilities& caps, std::uint32_t width, std::uint32_t height,
    bool linear) {
  namespace gpu = kiv::gpu;
  if (caps.formats.empty()) return std::nullopt;
  gpu::SurfaceConfiguration config;
  config.format = caps.formats.front();
  // The first sRGB format in the surface's own order wins; without one, the front entry stays.
  for (gpu::TextureFormat format : caps.formats) {
    if (gpu::format_is_srgb(format)) {
      config.format = format;
      break;
    }
  }
  // Linear mode needs the format without sRGB encoding. If the surface does not list it, the sRGB
  // format stays and the plain one is declared as a view format, so that texture views may use it.
  if (linear && gpu::format_is_srgb(config.format)) {
    const gpu::TextureFormat plain = gpu::format_without_srgb(config.format);
    if (std::ranges::find(caps.formats, plain) != caps.formats.end()) {
      config.format = plain;
    } else {
      config.view_formats = {plain};
    }
  }
  // A zero width or height becomes 1, so the configuration has no empty extent.
  config.width = std::max(width, 1u);
  config.height = std::max(height, 1u);
  config.usage = gpu::TextureUsage::RenderAttachment;
  if (caps.usages & gpu::TextureUsage::CopySrc) config.usage |= gpu::TextureUsage::CopySrc;
  // Frames are drawn into the renderer's kept image and copied in.
  if (caps.usages & gpu::TextureUsage::CopyDst) config.usage |= gpu::TextureUsage::CopyDst;
  config.alpha_mode = gpu::CompositeAlphaMode::Opaque;
  return config;
}

bool window_needs_straight_alpha(bool transparent, kiv::gpu::CompositeAlphaMode mode,
                                 std::string_view backend) {
  return transparent && mode == kiv::gpu::CompositeAlphaMode::PostMultiplied && backend != "Metal";
}

kiv::gpu::TextureFormat render_target_format(const kiv::gpu::SurfaceConfiguration& config,
                                             bool linear) {
  namespace gpu = kiv::gpu;
  // An sRGB format left in a linear config means the plain one was declared as a view format, so
  // that is what gets drawn in.
  if (linear && gpu::format_is_srgb(config.format)) return gpu::format_without_srgb(config.format);
  return config.format;
}

bool switch_surface_blend(SurfaceTarget& target, Renderer& renderer, bool linear) {
  auto caps = target.gpu->adapter->surface_capabilities(*target.surface);
  if (!caps || !target.gpu->adapter->can_present(*target.surface)) return false;
  auto config = surface_config_for(*caps, target.config.width, target.config.height, linear);
  if (!config) return false;
  // The alpha mode is the window's choice (opaque or its transparent mode).
  config->alpha_mode = target.config.alpha_mode;
  // When the formats already agree the surface is left alone and the renderer alone changes below.
  if (config->format != target.config.format ||
      config->view_formats != target.config.view_formats) {
    target.config = *config;
    if (auto configured = target.surface->configure(target.gpu->device, target.config);
        !configured) {
      std::fprintf(stderr, "oskel: could not reconfigure a surface for a blend switch: %s\n",
                   configured.error().message.c_str());
      return false;
    }
  }
  const kiv::gpu::TextureFormat format = render_target_format(target.config, linear);
  renderer.add_format(format);
  renderer.set_srgb_blend(linear);
  // This object is built for one format and size, so an existing one is replaced to match the new
  // target.
  if (target.straight_alpha) {
    target.straight_alpha =
        straight_alpha_new(target.gpu->device, format, target.config.width, target.config.height);
  }
  return true;
}

}  // namespace oskel
