#pragma once
// Getting the texture to draw a window's next frame into: an outdated or
// lost surface is configured again (a bounded number of times), and every
// failure is classified for the window's pacing and statistics.

#include <expected>
#include <functional>

#include "gpu/gpu.h"
#include "oskel-app/pacing.h"
#include "oskel-app/surface_stats.h"

namespace oskel {

// The two surface operations an acquire uses, so that failures can be
// played back without a GPU.
struct SurfaceOps {
  std::function<std::expected<kiv::gpu::SurfaceTexture, kiv::gpu::SurfaceError>()> acquire;
  std::function<kiv::Result<void>()> reconfigure;
};

SurfaceOps surface_ops(kiv::gpu::Surface& surface, const std::shared_ptr<kiv::gpu::Device>& device,
                       const kiv::gpu::SurfaceConfiguration& config);

// At most `reconfigurations` + 1 acquires; an occluded surface or a timeout
// is never reconfigured.
std::expected<kiv::gpu::SurfaceTexture, AcquireFailure> acquire_surface_texture(
    const SurfaceOps& surface, int reconfigurations, SurfaceStats& stats, Instant now);

}  // namespace oskel
