#pragma once
// Getting the texture to draw a window's next frame into: an outdated or
// lost surface is configured again (a bounded number of times), and every
// failure is classified for the window's pacing and statistics.

#include <expected>
#include <functional>
#include <string_view>

#include "gpu/gpu.h"
#include "oskel-app/gpu_context.h"
#include "oskel-app/pacing.h"
#include "oskel-app/surface_stats.h"
#include "oskel-render/renderer.h"
#include "oskel-render/straight_alpha.h"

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

// A window surface's configuration for its size (each side at least 1):
// the first sRGB format the surface offers (else its first), or for linear
// output that format's plain twin when the surface offers it, else the sRGB
// format with its twin as the one further view format; render attachment
// plus copy source and destination when offered; opaque. Nothing when the
// surface offers no format.
std::optional<kiv::gpu::SurfaceConfiguration> surface_config_for(
    const kiv::gpu::SurfaceCapabilities& caps, std::uint32_t width, std::uint32_t height,
    bool linear);

// Whether a window converts its premultiplied frames to straight alpha: a
// transparent window whose surface composes post-multiplied, on any back
// end but Metal (which converts by itself).
bool window_needs_straight_alpha(bool transparent, kiv::gpu::CompositeAlphaMode mode,
                                 std::string_view backend);

// What a window draws into, as its blend switch changes it.
struct SurfaceTarget {
  std::shared_ptr<GpuContext> gpu;
  std::shared_ptr<kiv::gpu::Surface> surface;
  kiv::gpu::SurfaceConfiguration config;  // as last applied
  std::optional<StraightAlpha> straight_alpha;
};

// The format a window's frames are drawn in: the surface's, or for linear
// output on an sRGB-encoded surface its plain twin (a view of the image).
kiv::gpu::TextureFormat render_target_format(const kiv::gpu::SurfaceConfiguration& config,
                                             bool linear);

// Switches a window between sRGB-encoded and linear output: the surface is
// configured again only when its configuration changes, the renderer draws
// in the render target format, and a straight-alpha pass is rebuilt for it.
// False (with a line on stderr) when the window cannot draw this way.
bool switch_surface_blend(SurfaceTarget& target, Renderer& renderer, bool linear);

}  // namespace oskel
