#include "oskel-app/surface_acquire.h"

#include <cstdio>

namespace oskel {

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
      case Kind::occluded:
        stats.count(StatCounter::failed_occluded, now);
        return std::unexpected(AcquireFailure::occluded);
      case Kind::outdated:
      case Kind::lost:
        stats.count(StatCounter::failed_outdated, now);
        break;
      default:
        stats.count(StatCounter::failed_timeout, now);
        return std::unexpected(AcquireFailure::timeout);
    }
    if (auto configured = surface.reconfigure(); !configured) {
      std::fprintf(stderr, "oskel: a surface refused its configuration: %s\n",
                   configured.error().message.c_str());
      return std::unexpected(AcquireFailure::refused);
    }
    if (reconfigurations-- <= 0) return std::unexpected(AcquireFailure::outdated);
  }
}

}  // namespace oskel
