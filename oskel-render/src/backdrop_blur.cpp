#include "oskel-render/backdrop_blur.h"

#include <algorithm>
#include <cmath>

#include "oskel-render/renderer.h"

namespace oskel {

BackdropLevelChoice backdrop_level_choice(float radius) {
  const float rc = std::clamp(radius, kBackdropLevels[0], kBackdropLevels[6]);
  std::uint32_t n = 1;
  while (n < 6 && kBackdropLevels[n] < rc) ++n;
  const float t0 = kBackdropLevels[n - 1];
  const float t1 = kBackdropLevels[n];
  BackdropLevelChoice choice;
  choice.levels = n;
  choice.weight = std::clamp((rc * rc - t0 * t0) / (t1 * t1 - t0 * t0), 0.0f, 1.0f);
  choice.margin = 3 * std::min(radius, t1) + 2;
  return choice;
}

void backdrop_clear_frame(BackdropBlurState& state) { state.plan.clear(); }

void backdrop_prepare(Renderer& /*renderer*/) {}

void backdrop_bind_backdrop(Renderer& /*renderer*/, EffectBackdrop& /*backdrop*/) {}

namespace {

struct Box {
  float x0, y0, x1, y1;
};

// Rounded outward and bounded by the target's extent.
gpu::ScissorRect bounded(const Box& b, std::uint32_t w, std::uint32_t h) {
  const float x0 = std::clamp(std::floor(b.x0), 0.0f, static_cast<float>(w));
  const float y0 = std::clamp(std::floor(b.y0), 0.0f, static_cast<float>(h));
  const float x1 = std::clamp(std::ceil(b.x1), 0.0f, static_cast<float>(w));
  const float y1 = std::clamp(std::ceil(b.y1), 0.0f, static_cast<float>(h));
  if (!(x0 < x1) || !(y0 < y1)) return {};
  return {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
          static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

std::uint32_t to_u16(float v) {
  if (!(v > 0)) return 0;
  return v >= 65535.0f ? 65535u : static_cast<std::uint32_t>(v);
}

// Ends the target's pass and begins it again, loading what it holds.
void end_pass(PassContext& c) { c.active().end(); }

void resume_pass(PassContext& c) {
  c.pass = &c.encoder->begin_render_pass({c.label, c.view, gpu::LoadOp::Load, {}, {}});
  c.pass->set_viewport(0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
  const gpu::ScissorRect s = c.scissor.value_or(gpu::ScissorRect{0, 0, c.width, c.height});
  c.pass->set_scissor_rect(s.x, s.y, s.width, s.height);
}

EffectBackdrop* backdrop_for(Renderer& r, gpu::TextureFormat format) {
  for (auto& e : r.effect_backdrops) {
    if (e.format == format) return &e;
  }
  return nullptr;
}

// Copies the target region into the backdrop copy at the same window position.
void copy_region(Renderer& r, PassContext& c, EffectBackdrop& copy, const gpu::ScissorRect& region,
                 std::optional<std::uint32_t> layer) {
  float ox = 0, oy = 0;
  if (layer) {
    ox = r.layers.records[*layer].lo[0];
    oy = r.layers.records[*layer].lo[1];
    c.encoder->begin_render_pass({"backdrop clear", copy.view, gpu::LoadOp::Clear, {}, {}}).end();
  }
  // Region is in target pixels; the copy is in window pixels.
  const float wx = region.x + ox;
  const float wy = region.y + oy;
  const float x0 = std::max(wx, 0.0f);
  const float y0 = std::max(wy, 0.0f);
  const float x1 = std::min(wx + static_cast<float>(region.width), static_cast<float>(copy.width));
  const float y1 = std::min(wy + static_cast<float>(region.height), static_cast<float>(copy.height));
  if (!(x0 < x1) || !(y0 < y1)) return;
  c.encoder->copy_texture_to_texture(
      {c.view->texture(), 0, static_cast<std::uint32_t>(x0 - ox), static_cast<std::uint32_t>(y0 - oy)},
      {copy.texture, 0, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0)},
      static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
}

}  // namespace

void encode_backdrop_record(Renderer& r, PassContext& c, gpu::TextureFormat format,
                            std::uint32_t index, std::optional<std::uint32_t> layer);

void encode_effect_record(Renderer& r, PassContext& c, gpu::TextureFormat format,
                          std::uint32_t index, std::optional<std::uint32_t> layer) {
  const Instance& record =
      std::lower_bound(r.effects.begin(), r.effects.end(), index,
                       [](const EffectRecord& e, std::uint32_t v) { return e.index < v; })
          ->instance;
  if (record.params.y == 13) {
    encode_backdrop_record(r, c, format, index, layer);
    return;
  }
  float ox = 0, oy = 0;
  if (layer) {
    ox = r.layers.records[*layer].lo[0];
    oy = r.layers.records[*layer].lo[1];
  }
  const gpu::ScissorRect region = bounded(
      {record.clip.x - ox, record.clip.y - oy, record.clip.z - ox, record.clip.w - oy}, c.width,
      c.height);
  if (region.width == 0 || region.height == 0) return;
  EffectDescription effect;
  effect.index = index;
  effect.instance = record;
  effect.effect_id = to_u16(record.border.x) | (to_u16(record.border.y) << 16);
  effect.scale = record.params.w;
  effect.parameters = record.uv;
  effect.format = format;
  effect.region = region;
  effect.in_layer = layer.has_value();
  effect.srgb_blend = r.srgb_blend;
  EffectBackdrop* copy = backdrop_for(r, format);
  const bool copyable = (c.view->texture()->usage() & gpu::TextureUsage::CopySrc) != 0;
  if (record.params.x != 0 && copyable && copy) {
    end_pass(c);
    copy_region(r, c, *copy, region, layer);
    effect.backdrop = copy->view;
    if (c.painter && *c.painter) (*c.painter)(0, c.encoder, nullptr, effect);
    resume_pass(c);
  }
  gpu::RenderPass& pass = c.active();
  pass.set_scissor_rect(region.x, region.y, region.width, region.height);
  if (c.painter && *c.painter) (*c.painter)(1, c.encoder, &pass, effect);
  pass.set_viewport(0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
  const gpu::ScissorRect s = c.scissor.value_or(gpu::ScissorRect{0, 0, c.width, c.height});
  pass.set_scissor_rect(s.x, s.y, s.width, s.height);
}

void encode_backdrop_record(Renderer& /*r*/, PassContext& /*c*/, gpu::TextureFormat /*format*/,
                            std::uint32_t /*index*/, std::optional<std::uint32_t> /*layer*/) {}

}  // namespace oskel
