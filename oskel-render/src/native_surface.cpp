#include "oskel-render/native_surface.h"

#include "oskel-render/renderer.h"

namespace oskel {

HeldPair::~HeldPair() {
  if (!pool) return;
  std::lock_guard lock(pool->mutex);
  pool->free.push_back(base);
}

SurfaceRenderer::~SurfaceRenderer() {
  if (channel) {
    std::lock_guard lock(channel->mutex);
    channel->closed = true;
    channel->wake.notify_all();
  }
}

void surface_renderer_add_format(SurfaceRenderer&, gpu::Device&, gpu::TextureFormat) {}
void surface_renderer_ensure_additive(SurfaceRenderer&, gpu::Device&) {}
void surface_projections_update(Renderer&) {}
void draw_native_surface(SurfaceRenderer&, gpu::RenderPass&, std::size_t, gpu::TextureFormat, bool) {}
std::optional<gpu::TimestampWrites> surface_frame_timestamps(SurfaceRenderer&) { return std::nullopt; }
gpu::SubmissionIndex submit_with_video_completion(SurfaceRenderer&, gpu::Device& device,
                                                  std::unique_ptr<gpu::CommandEncoder> encoder) {
  return device.queue().submit(encoder->finish());
}

}  // namespace oskel
