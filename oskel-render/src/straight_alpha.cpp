/*
 * Draws a kept composition texture onto a surface view through a fragment shader, as one render
 * pass of three vertices. The layout and pipeline are built once; the texture, its view and the
 * bind group naming that view are replaced together when the size changes. Encoding only reads
 * this state, so the composition must be drawn into the texture before the pass runs.
 */
#include "oskel-render/straight_alpha.h"

#include <algorithm>

#include "fullscreen_vert_spv.h"
#include "straight_alpha_frag_spv.h"

namespace oskel {

namespace gpu = kiv::gpu;

namespace {

void make_texture(StraightAlpha& c, std::uint32_t width, std::uint32_t height) {
  c.texture = c.device->create_texture(
      {"premultiplied composition", std::max(width, 1u), std::max(height, 1u), 1, c.format,
       gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
           gpu::TextureUsage::RenderAttachment});
  c.view = c.texture->create_view();
  // The bind group refers to one particular view, so it is remade with the texture; an older group
  // would go on sampling the earlier image.
  c.source =
      c.device->create_bind_group("alpha source", c.layout, {{0, nullptr, 0, 0, c.view, nullptr}});
}

}  // namespace

StraightAlpha straight_alpha_new(std::shared_ptr<gpu::Device> device, gpu::TextureFormat format,
                                 std::uint32_t width, std::uint32_t height) {
  StraightAlpha c;
  c.device = std::move(device);
  c.format = format;
  c.layout = c.device->create_bind_group_layout(
      "alpha source", {{0, gpu::ShaderStage::Fragment, gpu::BindingType::Texture, false, 0}});
  gpu::RenderPipelineDescriptor d;
  d.label = "straight alpha";
  d.layout = c.device->create_pipeline_layout("straight alpha", {c.layout});
  d.vertex_module = c.device->create_shader_module("straight alpha", k_fullscreen_vert);
  d.fragment_module = c.device->create_shader_module("straight alpha", k_straight_alpha_frag);
  d.format = format;
  c.pipeline = c.device->create_render_pipeline(d);
  make_texture(c, width, height);
  return c;
}

void straight_alpha_resize(StraightAlpha& c, std::uint32_t width, std::uint32_t height) {
  // Compares against the same clamp used at creation: a 0 by 600 request matches a 1 by 600
  // texture instead of rebuilding it on each call.
  if (c.texture->width() == std::max(width, 1u) && c.texture->height() == std::max(height, 1u)) {
    return;
  }
  make_texture(c, width, height);
}

void straight_alpha_encode(const StraightAlpha& c, gpu::CommandEncoder& encoder,
                           const std::shared_ptr<gpu::TextureView>& surface_view) {
  gpu::RenderPass& pass = encoder.begin_render_pass(
      {"straight alpha", surface_view, gpu::LoadOp::Clear, {0, 0, 0, 0}, {}});
  pass.set_pipeline(c.pipeline);
  pass.set_bind_group(0, c.source);
  pass.draw(3);
  pass.end();
}

}  // namespace oskel
