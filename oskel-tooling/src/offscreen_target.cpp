/*
 * Draws frames into a texture whose pixels can be copied out, without a window. encode draws the
 * layers into the view of m_straight, adds an optional overlay and converts the result into
 * m_target. It returns the last encoder unsubmitted, so that the caller can add commands before
 * passing it to submit. The two calls belong together: encode leaves in m_submitting the renderer
 * whose uploads go with that encoder.
 */
#include "oskel-tooling/offscreen_target.h"

#include "oskel-app/gpu_context.h"
#include "oskel-render/gpu_choice.h"

namespace oskel {

namespace gpu = kiv::gpu;

namespace {
// sRGB-encoded storage: the renderer blends in linear light and the bytes
// read back are the display's, as a PNG stores them.
constexpr gpu::TextureFormat kFormat = gpu::TextureFormat::Rgba8UnormSrgb;
}  // namespace

// Sizes are raised to at least 1, as a texture cannot have an empty side. A failure to get an
// instance or a device returns early with its error.
kiv::Result<OffscreenTarget> OffscreenTarget::create(std::uint32_t width, std::uint32_t height) {
  OffscreenTarget target;
  target.m_width = std::max(width, 1u);
  target.m_height = std::max(height, 1u);
  target.m_instance = KIV_TRY(make_gpu_instance());
  auto choice = KIV_TRY(choose_gpu(*target.m_instance, nullptr, {}, false));
  target.m_device = std::move(choice.device);
  target.m_renderer = Renderer::create(target.m_device, kFormat, false);
  target.m_straight = straight_alpha_new(target.m_device, kFormat, target.m_width, target.m_height);
  // CopySrc is what permits copying the pixels out after the conversion pass has written them.
  target.m_target = target.m_device->create_texture(
      {"offscreen", target.m_width, target.m_height, 1, kFormat,
       gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  return target;
}

// An overlay is drawn into the same view as the frame, so its renderer needs the same device and
// format.
std::unique_ptr<Renderer> OffscreenTarget::overlay_renderer() const {
  return Renderer::create(m_device, kFormat, false);
}

std::unique_ptr<gpu::CommandEncoder> OffscreenTarget::encode(
    std::span<const GlyphPageUpload> glyph_pages, std::span<const Instance> instances,
    const std::array<float, 4>& clear, const Overlay* overlay) {
  m_renderer->render_layers(glyph_pages, instances, m_width, m_height);
  auto encoder = m_device->create_command_encoder("frame");
  m_renderer->render_frame(*encoder, m_straight.view, clear);
  m_submitting = m_renderer.get();
  if (overlay && overlay->renderer) {
    // Each renderer submits what its own uploads went with; the queue keeps
    // the frame before the overlay.
    m_renderer->submit_frame(std::move(encoder));
    m_submitting = overlay->renderer;
    m_submitting->render_layers(overlay->glyph_pages, overlay->instances, m_width, m_height);
    encoder = m_device->create_command_encoder("frame overlay");
    // Load keeps the frame already drawn in the view; clearing here would leave the overlay alone.
    m_submitting->encode_frame_pass(*encoder, m_straight.view, gpu::LoadOp::Load, {});
  }
  // Recorded into whichever encoder came last, so the conversion sees the overlay too.
  straight_alpha_encode(m_straight, *encoder, m_target->create_view());
  return encoder;
}

// Before a first encode this falls back to the target's own renderer. An overlay's renderer is
// held by plain pointer and must live until this call.
void OffscreenTarget::submit(std::unique_ptr<gpu::CommandEncoder> encoder) {
  (m_submitting ? m_submitting : m_renderer.get())->submit_frame(std::move(encoder));
}

}  // namespace oskel
