/*
 * Blurs what lies behind a record by shrinking a copy of the target through a chain of half-size
 * levels and growing it back, and hosts caller-painted effects in the same pass. backdrop_prepare
 * must run first in a frame: it plans the blur records, sizes the shared pyramid and uploads the
 * uniforms. While the paint list is encoded, encode_effect_record sends blur records to
 * encode_backdrop_record, which ends the target's pass, copies, blurs, resumes and composites.
 * Records share one pyramid, so each is composited before the next overwrites it.
 */
#include "oskel-render/backdrop_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backdrop_composite_frag_spv.h"
#include "backdrop_composite_vert_spv.h"
#include "backdrop_down_frag_spv.h"
#include "backdrop_up_frag_spv.h"
#include "fullscreen_vert_spv.h"
#include "renderer_state.h"

namespace oskel {

// Picks the first table entry at or above the clamped radius and how far the radius lies between
// it and the entry below, measured on squares. If those entries were 4 and 8, radius 6 would give
// weight (36 - 16) / (64 - 16) = 0.42 and margin 3 * 6 + 2 = 20. A radius past the table gets 6
// levels, weight 1 and a margin that stops growing.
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

// With the plan empty, encode_backdrop_record finds no entry and draws nothing. The pyramid and
// pipelines stay for later frames.
void backdrop_clear_frame(BackdropBlurState& state) {
  state.plan.clear();
}

namespace {

// The uniform buffer holds 8192 / 2048 = 4 blocks, one per planned record, and a block holds 2048
// / 256 = 8 slots, so kMaxBackdrops must not exceed 4. A binding sees 64 bytes, placed by a
// dynamic offset.
constexpr std::uint64_t kLevelsSize = 8192;
constexpr std::uint64_t kBlockSize = 2048;
constexpr std::uint64_t kSlotSize = 256;
constexpr std::uint32_t kMips = 7;

// Rounds up to a multiple of 64: 65 gives 128, while 64 stays 64.
std::uint64_t round64(double v) {
  return static_cast<std::uint64_t>(std::ceil(v / 64.0)) * 64;
}

// The bound uniform range starts at 0; the slot a pass reads is chosen by the dynamic offset given
// when the group is set, so one group serves every record.
std::shared_ptr<gpu::BindGroup> level_group(RendererState& r,
                                            const std::shared_ptr<gpu::TextureView>& source,
                                            const std::shared_ptr<gpu::TextureView>& fine) {
  BackdropBlurState& b = *r.backdrop;
  return r.device->create_bind_group("backdrop blur level", b.level_layout,
                                     {{0, nullptr, 0, 0, source, nullptr},
                                      {1, nullptr, 0, 0, fine, nullptr},
                                      {2, nullptr, 0, 0, nullptr, b.sampler},
                                      {3, b.levels, 0, 64, nullptr, nullptr}});
}

// Both directions draw three vertices without a vertex buffer, and the format must match that of
// the level textures.
std::shared_ptr<gpu::RenderPipeline> pyramid_pipeline(
    RendererState& r, const char* label, const std::shared_ptr<gpu::ShaderModule>& fs) {
  BackdropBlurState& b = *r.backdrop;
  gpu::RenderPipelineDescriptor d;
  d.label = label;
  d.layout = b.pyramid_layout;
  d.vertex_module = b.pyramid_vs;
  d.fragment_module = fs;
  d.format = gpu::TextureFormat::Rgba16Float;
  return r.device->create_render_pipeline(d);
}

void make_resources(RendererState& r) {
  r.backdrop = std::make_unique<BackdropBlurState>();
  BackdropBlurState& b = *r.backdrop;
  using gpu::ShaderStage::Fragment;
  b.level_layout = r.device->create_bind_group_layout(
      "backdrop blur level", {{0, Fragment, gpu::BindingType::Texture, false, 0},
                              {1, Fragment, gpu::BindingType::Texture, false, 0},
                              {2, Fragment, gpu::BindingType::Sampler, false, 0},
                              {3, Fragment, gpu::BindingType::UniformBuffer, true, 64}});
  b.result_layout = r.device->create_bind_group_layout(
      "backdrop blur result", {{0, Fragment, gpu::BindingType::Texture, false, 0},
                               {1, Fragment, gpu::BindingType::Sampler, false, 0},
                               {2, Fragment, gpu::BindingType::UniformBuffer, true, 64}});
  b.pyramid_layout = r.device->create_pipeline_layout("backdrop blur", {b.level_layout});
  b.composite_layout = r.device->create_pipeline_layout("backdrop blur composite",
                                                        {r.group0_layout, b.result_layout});
  b.pyramid_vs = r.device->create_shader_module("backdrop blur", k_fullscreen_vert);
  b.down_fs = r.device->create_shader_module("backdrop blur", k_backdrop_down_frag);
  b.up_fs = r.device->create_shader_module("backdrop blur", k_backdrop_up_frag);
  b.composite_vs =
      r.device->create_shader_module("backdrop blur composite", k_backdrop_composite_vert);
  b.composite_fs =
      r.device->create_shader_module("backdrop blur composite", k_backdrop_composite_frag);
  b.down = pyramid_pipeline(r, "backdrop blur", b.down_fs);
  b.up = pyramid_pipeline(r, "backdrop blur", b.up_fs);
  b.sampler = r.device->create_sampler({"backdrop blur", gpu::AddressMode::ClampToEdge,
                                        gpu::FilterMode::Linear, gpu::FilterMode::Linear,
                                        gpu::FilterMode::Nearest, 0, 32});
  // Down and up pipelines share one layout with two textures; down passes need only the first, so
  // this 1x1 texture fills the other binding.
  b.stand_in =
      r.device->create_texture({"backdrop blur stand-in", 1, 1, 1, gpu::TextureFormat::Rgba16Float,
                                gpu::TextureUsage::TextureBinding});
  b.stand_in_view = b.stand_in->create_view();
  b.levels = r.device->create_buffer(
      {"backdrop blur levels", kLevelsSize, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  for (auto& e : r.effect_backdrops) backdrop_bind_backdrop(r, e);
}

void make_pyramid(RendererState& r, std::array<std::uint32_t, 2> size) {
  BackdropBlurState& b = *r.backdrop;
  // Mips are per direction, since an up pass reads down levels while writing an up level. Sizes
  // start at 64, which has exactly the seven mips asked for: 64, 32, 16, 8, 4, 2, 1.
  b.size = size;
  b.down_levels = create_blur_level_textures(*r.device, size, kMips, "backdrop blur down");
  b.up_levels = create_blur_level_textures(*r.device, size, kMips, "backdrop blur up");
  const auto down = [&](std::uint32_t i) { return b.down_levels[i].view; };
  const auto up = [&](std::uint32_t i) { return b.up_levels[i].view; };
  b.down_groups.clear();
  b.up_groups_a.clear();
  b.up_groups_b.clear();
  // down_groups[i] feeds the pass into down level i + 1. Both up lists feed up level i, with down
  // level i as the finer input: list a takes its coarse input from the down chain, for the first
  // up pass, and list b from the up chain. The deepest up level is always a first pass, so b has
  // one entry fewer.
  for (std::uint32_t i = 0; i < 6; ++i) {
    b.down_groups.push_back(level_group(r, down(i), b.stand_in_view));
    b.up_groups_a.push_back(level_group(r, down(i + 1), down(i)));
    if (i < 5) b.up_groups_b.push_back(level_group(r, up(i + 1), down(i)));
  }
  b.result_group = r.device->create_bind_group("backdrop blur result", b.result_layout,
                                               {{0, nullptr, 0, 0, up(0), nullptr},
                                                {1, nullptr, 0, 0, nullptr, b.sampler},
                                                {2, b.levels, 0, 64, nullptr, nullptr}});
}

}  // namespace

std::vector<BlurLevel> create_blur_level_textures(gpu::Device& device,
                                                  std::array<std::uint32_t, 2> size,
                                                  std::uint32_t levels, const char* label) {
  const gpu::TextureDescriptor described{
      label,
      size[0],
      size[1],
      levels,
      gpu::TextureFormat::Rgba16Float,
      gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment};
  auto texture = device.create_texture(described);
  gpu::TextureDescriptor unlabelled = described;
  unlabelled.label = {};
  std::vector<BlurLevel> out;
  out.reserve(levels);
  // The entries share one texture and each views a single mip, which lets a pass sample one level
  // while rendering into its neighbour.
  for (std::uint32_t i = 0; i < levels; ++i)
    out.push_back({texture->create_view(i, 1), texture, unlabelled});
  return out;
}

// The group keeps the view it was made with, so this has to run again whenever the copy gets a new
// view.
void backdrop_bind_backdrop(RendererState& r, EffectBackdrop& backdrop) {
  if (!r.backdrop) return;
  backdrop.blur_level_group = level_group(r, backdrop.view, r.backdrop->stand_in_view);
}

void backdrop_prepare(RendererState& r) {
  if (!r.backdrop) make_resources(r);
  BackdropBlurState& b = *r.backdrop;
  b.plan.clear();
  const float sw = static_cast<float>(r.width);
  const float sh = static_cast<float>(r.height);
  std::array<std::uint32_t, 2> needed{64, 64};
  std::size_t considered = 0;
  for (const EffectRecord& e : r.effects) {
    if (e.instance.kind() != InstanceKind::backdrop_blur) continue;
    // Blurs that turn out to lie off the window count towards the limit too. Records beyond it get
    // no plan entry and are not drawn.
    if (considered++ == kMaxBackdrops) break;
    const Instance& rec = e.instance;
    const BackdropLevelChoice choice = backdrop_level_choice(rec.blur_radius());
    const float m = choice.margin;
    BackdropPlanEntry entry;
    entry.lo = {std::max(rec.rect.x - m, 0.0f), std::max(rec.rect.y - m, 0.0f)};
    entry.hi = {std::min(rec.rect.x + rec.rect.z + m, sw),
                std::min(rec.rect.y + rec.rect.w + m, sh)};
    // Written as a negated comparison so that NaN coordinates are skipped along with empty boxes.
    if (!(entry.lo[0] < entry.hi[0]) || !(entry.lo[1] < entry.hi[1])) continue;
    // One texel of the deepest level spans this many window pixels. Snapping the origin to it
    // keeps the texel grid fixed to the window while a box moves: with 3 levels the scale is 16,
    // and a left edge at 37 gives origin 32.
    const float scale = static_cast<float>(1u << (choice.levels + 1));
    entry.origin = {std::floor(entry.lo[0] / scale) * scale,
                    std::floor(entry.lo[1] / scale) * scale};
    for (int axis = 0; axis < 2; ++axis) {
      // Level 0 has half the window's resolution. From origin 32 to a right edge at 300 it needs
      // 134 texels, rounded to 192.
      needed[axis] = std::max<std::uint32_t>(
          needed[axis],
          static_cast<std::uint32_t>(round64((entry.hi[axis] - entry.origin[axis]) / 2.0)));
    }
    entry.levels = choice.levels;
    entry.weight = choice.weight;
    // Effects are walked in index order, which keeps the plan sorted for the binary search in
    // encode_backdrop_record. Slots count only planned records, so the uniform blocks have no
    // gaps.
    entry.index = e.index;
    entry.slot = static_cast<std::uint32_t>(b.plan.size());
    b.plan.push_back(entry);
  }
  if (b.plan.empty()) return;
  std::array<std::uint32_t, 2> wanted{};
  const std::array<std::uint32_t, 2> surface{r.width, r.height};
  for (int axis = 0; axis < 2; ++axis) {
    // The pyramid keeps a larger earlier size, to avoid remaking it as boxes change, but only up
    // to half the window plus slack. For a window 1000 wide the cap is 512 + 64 = 576, so a width
    // of 960 left from a larger window drops to 576.
    const std::uint32_t cap =
        static_cast<std::uint32_t>(round64(std::ceil(surface[axis] / 2.0))) + 64;
    wanted[axis] = std::max(std::min(b.size[axis], cap), needed[axis]);
    wanted[axis] = std::min(wanted[axis], r.device->limits().max_texture_dimension_2d);
  }
  if (wanted != b.size) make_pyramid(r, wanted);

  std::vector<std::byte> block(kLevelsSize);
  const float w2 = 2.0f * static_cast<float>(b.size[0]);
  const float h2 = 2.0f * static_cast<float>(b.size[1]);
  for (const BackdropPlanEntry& entry : b.plan) {
    const std::array<float, 4> place{entry.origin[0], entry.origin[1], w2, h2};
    // Slots 0 to 6 describe reads from the pyramid, with the region in its own 0..1 coordinates.
    // Slot 7 serves the first down pass, which reads the window-sized copy and so needs window
    // coordinates.
    for (std::uint32_t slot = 0; slot < 8; ++slot) {
      BackdropLevel level;
      level.place = place;
      if (slot < 7) {
        // The first up pass binds slot levels - 1, so the fractional weight from
        // backdrop_level_choice goes there; the other slots hold 1.
        level.w = {slot == entry.levels - 1 ? entry.weight : 1.0f, 0, 0, 0};
        level.region = {(entry.lo[0] - entry.origin[0]) / w2, (entry.lo[1] - entry.origin[1]) / h2,
                        (entry.hi[0] - entry.origin[0]) / w2, (entry.hi[1] - entry.origin[1]) / h2};
        level.map = {1, 1, 0, 0};
      } else {
        level.w = {1, 0, 0, 0};
        level.region = {entry.lo[0] / sw, entry.lo[1] / sh, entry.hi[0] / sw, entry.hi[1] / sh};
        // Scale, then shift, from pyramid to window coordinates. With a pyramid spanning 1024
        // pixels from origin 32 in a window 1000 wide, 0.25 maps to 0.256 + 0.032 = 0.288, which
        // is pixel 288 = 32 + 256.
        level.map = {w2 / sw, h2 / sh, entry.origin[0] / sw, entry.origin[1] / sh};
      }
      std::memcpy(block.data() + entry.slot * kBlockSize + slot * kSlotSize, &level, sizeof level);
    }
  }
  // Slots are dense, so the last entry's block ends the bytes in use.
  const std::uint64_t used = (b.plan.back().slot + 1) * kBlockSize;
  belt_write_buffer(renderer_belt(r), b.levels, 0, std::span(block).first(used));
}

namespace {

struct Box {
  float x0, y0, x1, y1;
};

// Rounded outward and bounded by the target's extent.
gpu::ScissorRect bounded(const Box& b, std::uint32_t w, std::uint32_t h) {
  // A span from 10.4 to 20.2 becomes 10 to 21, width 11. Empty, outside or NaN boxes give {},
  // which callers detect by a zero width or height.
  const float x0 = std::clamp(std::floor(b.x0), 0.0f, static_cast<float>(w));
  const float y0 = std::clamp(std::floor(b.y0), 0.0f, static_cast<float>(h));
  const float x1 = std::clamp(std::ceil(b.x1), 0.0f, static_cast<float>(w));
  const float y1 = std::clamp(std::ceil(b.y1), 0.0f, static_cast<float>(h));
  if (!(x0 < x1) || !(y0 < y1)) return {};
  return {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
          static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

// Ends the target's pass and begins it again, loading what it holds.
void end_pass(PassContext& c) {
  // Copies and other passes cannot be recorded inside an open render pass. Until resume_pass runs,
  // c.pass still points at the ended one.
  c.active().end();
}

void resume_pass(PassContext& c) {
  // Loading keeps what was already drawn. Only viewport and scissor are set again; pipeline, bind
  // groups and vertex buffer are left to whoever draws next.
  const gpu::RenderPassDescriptor resumed{c.label, c.view, gpu::LoadOp::Load, {}, {}};
  c.pass = c.bound ? &c.encoder->begin_render_pass(resumed, *c.bound)
                   : &c.encoder->begin_render_pass(resumed);
  c.pass->set_viewport(0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
  const gpu::ScissorRect s = c.current_scissor();
  c.pass->set_scissor_rect(s.x, s.y, s.width, s.height);
}

EffectBackdrop* backdrop_for(RendererState& r, gpu::TextureFormat format) {
  // Texture copies need matching formats, hence one backdrop copy per target format. Null means
  // there is none, and callers go on without a copy.
  for (auto& e : r.effect_backdrops) {
    if (e.format == format) return &e;
  }
  return nullptr;
}

// Copies the target region into the backdrop copy at the same window position.
void copy_region(RendererState& r, PassContext& c, EffectBackdrop& copy,
                 const gpu::ScissorRect& region, std::optional<std::uint32_t> layer) {
  float ox = 0, oy = 0;
  if (layer) {
    ox = r.layers.records[*layer].lo[0];
    oy = r.layers.records[*layer].lo[1];
    // A layer may cover only part of the window. Clearing first keeps pixels of an earlier copy
    // out of the area around it.
    c.encoder->begin_render_pass({"backdrop clear", copy.view, gpu::LoadOp::Clear, {}, {}}).end();
  }
  // Region is in target pixels; the copy is in window pixels.
  const float wx = region.x + ox;
  // The overlap is found in window pixels, then shifted back for the source. With a layer at -20
  // and a region at 5, 50 wide, the window span is -15 to 35; it is cut to 0 to 35, read from
  // source x 20 and written at 0.
  const float wy = region.y + oy;
  const float x0 = std::max(wx, 0.0f);
  const float y0 = std::max(wy, 0.0f);
  const float x1 = std::min(wx + static_cast<float>(region.width), static_cast<float>(copy.width));
  const float y1 =
      std::min(wy + static_cast<float>(region.height), static_cast<float>(copy.height));
  if (!(x0 < x1) || !(y0 < y1)) return;
  c.encoder->copy_texture_to_texture(
      {c.view->texture(), 0, static_cast<std::uint32_t>(x0 - ox),
       static_cast<std::uint32_t>(y0 - oy)},
      {copy.texture, 0, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0)},
      static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
}

}  // namespace

void encode_backdrop_record(RendererState& r, PassContext& c, gpu::TextureFormat format,
                            std::uint32_t index, std::optional<std::uint32_t> layer);

void encode_effect_record(RendererState& r, PassContext& c, gpu::TextureFormat format,
                          std::uint32_t index, std::optional<std::uint32_t> layer) {
  // The search relies on r.effects being sorted by index and holding this one, since the result is
  // dereferenced directly.
  const Instance& record =
      std::lower_bound(r.effects.begin(), r.effects.end(), index,
                       [](const EffectRecord& e, std::uint32_t v) { return e.index < v; })
          ->instance;
  if (record.kind() == InstanceKind::backdrop_blur) {
    encode_backdrop_record(r, c, format, index, layer);
    return;
  }
  float ox = 0, oy = 0;
  if (layer) {
    ox = r.layers.records[*layer].lo[0];
    oy = r.layers.records[*layer].lo[1];
  }
  const gpu::ScissorRect region =
      bounded({record.clip.x - ox, record.clip.y - oy, record.clip.z - ox, record.clip.w - oy},
              c.width, c.height);
  if (region.width == 0 || region.height == 0) return;
  EffectDescription effect;
  effect.index = index;
  effect.instance = record;
  effect.effect_id = record.effect_id();
  effect.scale = record.window_scale();
  effect.parameters = record.effect_parameters();
  effect.format = format;
  effect.region = region;
  effect.in_layer = layer.has_value();
  effect.srgb_blend = r.srgb_blend;
  EffectBackdrop* copy = backdrop_for(r, format);
  const bool copyable = (c.view->texture()->usage() & gpu::TextureUsage::CopySrc) != 0;
  // Without a matching copy, or when the target cannot be a copy source, phase 0 is skipped and
  // effect.backdrop stays null; phase 1 still runs.
  if (record.reads_backdrop() && copyable && copy) {
    end_pass(c);
    copy_region(r, c, *copy, region, layer);
    effect.backdrop = copy->view;
    if (c.painter && *c.painter) (*c.painter)(0, c.encoder, nullptr, effect);
    resume_pass(c);
  }
  // Fetched only now, because resume_pass may have replaced the pass.
  gpu::RenderPass& pass = c.active();
  // The damage bound narrows the scissor only; effect.region still tells the painter the full
  // region.
  const gpu::ScissorRect drawn = c.bounded(region);
  pass.set_scissor_rect(drawn.x, drawn.y, drawn.width, drawn.height);
  if (c.painter && *c.painter) (*c.painter)(1, c.encoder, &pass, effect);
  // The painter may have changed viewport and scissor, so both are put back for the records that
  // follow.
  pass.set_viewport(0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
  const gpu::ScissorRect s = c.current_scissor();
  pass.set_scissor_rect(s.x, s.y, s.width, s.height);
}

void encode_backdrop_record(RendererState& r, PassContext& c, gpu::TextureFormat format,
                            std::uint32_t index, std::optional<std::uint32_t> layer) {
  if (!r.backdrop) return;
  BackdropBlurState& b = *r.backdrop;
  auto entry =
      std::lower_bound(b.plan.begin(), b.plan.end(), index,
                       [](const BackdropPlanEntry& e, std::uint32_t v) { return e.index < v; });
  // A record that backdrop_prepare left out of the plan ends here, before the target's pass is
  // disturbed.
  if (entry == b.plan.end() || entry->index != index || b.down_levels.empty()) return;
  EffectBackdrop* copy = backdrop_for(r, format);
  if (!copy || !copy->blur_level_group) return;
  if (!(c.view->texture()->usage() & gpu::TextureUsage::CopySrc)) return;
  const Instance& rec =
      std::lower_bound(r.effects.begin(), r.effects.end(), index,
                       [](const EffectRecord& e, std::uint32_t v) { return e.index < v; })
          ->instance;
  float ox = 0, oy = 0;
  if (layer) {
    ox = r.layers.records[*layer].lo[0];
    oy = r.layers.records[*layer].lo[1];
  }
  // The clip holds two corners while the rect holds a corner and a size, hence the sums on the
  // rect's side only. Both are in window pixels and are moved into the target's.
  const Box visible{std::max(rec.rect.x, rec.clip.x) - ox, std::max(rec.rect.y, rec.clip.y) - oy,
                    std::min(rec.rect.x + rec.rect.z, rec.clip.z) - ox,
                    std::min(rec.rect.y + rec.rect.w, rec.clip.w) - oy};
  const gpu::ScissorRect box = bounded(visible, c.width, c.height);
  if (box.width == 0 || box.height == 0) return;

  // The target's pass is closed from here to resume_pass, so nothing in between may return early.
  end_pass(c);
  const gpu::ScissorRect region =
      bounded({entry->lo[0] - ox, entry->lo[1] - oy, entry->hi[0] - ox, entry->hi[1] - oy}, c.width,
              c.height);
  // The blur also samples the margin around the box, so the wider planned region is copied. If
  // none of it falls on the layer, the copy is still cleared, or the blur would read older
  // content.
  if (region.width > 0 && region.height > 0)
    copy_region(r, c, *copy, region, layer);
  else if (layer)
    c.encoder->begin_render_pass({"backdrop clear", copy->view, gpu::LoadOp::Clear, {}, {}}).end();

  const std::uint32_t n = entry->levels;
  // Block and slot strides here must equal the ones backdrop_prepare wrote with.
  const std::uint32_t base = entry->slot * 2048;
  const auto pass_on = [&](const std::shared_ptr<gpu::TextureView>& target,
                           const std::shared_ptr<gpu::RenderPipeline>& pipeline,
                           const std::shared_ptr<gpu::BindGroup>& group, std::uint32_t level,
                           std::uint32_t slot) {
    gpu::RenderPass& pass =
        c.encoder->begin_render_pass({"backdrop blur", target, gpu::LoadOp::Clear, {}, {}});
    // Window pixels per texel at this level: 2 at level 0, 4 at level 1. For origin 32 and a span
    // of 37 to 300, level 1 draws texels 1 to 67. The clamps leave at least one texel, and holding
    // x0 to lw - 1 keeps the later clamp's lower limit from passing its upper one.
    const float div = static_cast<float>(1u << (level + 1));
    const std::uint32_t lw = target->width(), lh = target->height();
    auto x0 = static_cast<std::uint32_t>(std::clamp(
        std::floor((entry->lo[0] - entry->origin[0]) / div), 0.0f, static_cast<float>(lw - 1)));
    auto y0 = static_cast<std::uint32_t>(std::clamp(
        std::floor((entry->lo[1] - entry->origin[1]) / div), 0.0f, static_cast<float>(lh - 1)));
    auto x1 =
        static_cast<std::uint32_t>(std::clamp(std::ceil((entry->hi[0] - entry->origin[0]) / div),
                                              static_cast<float>(x0 + 1), static_cast<float>(lw)));
    auto y1 =
        static_cast<std::uint32_t>(std::clamp(std::ceil((entry->hi[1] - entry->origin[1]) / div),
                                              static_cast<float>(y0 + 1), static_cast<float>(lh)));
    pass.set_scissor_rect(x0, y0, x1 - x0, y1 - y0);
    pass.set_pipeline(pipeline);
    const std::uint32_t offset = base + slot * 256;
    pass.set_bind_group(0, group, std::span(&offset, 1));
    pass.draw(3);
    pass.end();
  };
  // With n = 3, down levels 0 to 3 are filled in turn, then up 2 from down 3 and down 2, up 1 from
  // up 2 and down 1, and up 0 from up 1 and down 0. With n = 1 the last loop does not run. Either
  // way the result ends in up level 0, the one result_group reads.
  pass_on(b.down_levels[0].view, b.down, copy->blur_level_group, 0, 7);
  for (std::uint32_t j = 1; j <= n; ++j)
    pass_on(b.down_levels[j].view, b.down, b.down_groups[j - 1], j, j);
  pass_on(b.up_levels[n - 1].view, b.up, b.up_groups_a[n - 1], n - 1, n - 1);
  for (std::uint32_t j = n - 1; j-- > 0;)
    pass_on(b.up_levels[j].view, b.up, b.up_groups_b[j], j, j);

  resume_pass(c);
  gpu::ScissorRect previous = c.current_scissor();
  const std::uint32_t sx0 = std::max(box.x, previous.x);
  const std::uint32_t sy0 = std::max(box.y, previous.y);
  const std::uint32_t sx1 = std::min(box.x + box.width, previous.x + previous.width);
  const std::uint32_t sy1 = std::min(box.y + box.height, previous.y + previous.height);
  // Returning is fine here, as the pass is already resumed with its scissor in force.
  if (sx0 >= sx1 || sy0 >= sy1) return;
  gpu::RenderPass& pass = c.active();
  pass.set_scissor_rect(sx0, sy0, sx1 - sx0, sy1 - sy0);
  auto composite = std::find_if(b.composites.begin(), b.composites.end(),
                                [&](const auto& e) { return e.first == format; });
  // Built at the first blur into each format and kept. The iterator is taken again after the
  // insertion, which may move the vector's storage.
  if (composite == b.composites.end()) {
    gpu::RenderPipelineDescriptor d;
    d.label = "backdrop blur composite";
    d.layout = b.composite_layout;
    d.vertex_module = b.composite_vs;
    d.fragment_module = b.composite_fs;
    d.vertex_buffers = {instance_layout()};
    d.topology = gpu::PrimitiveTopology::TriangleStrip;
    d.format = format;
    d.blend = gpu::kBlendPremultipliedOver;
    b.composites.emplace_back(format, r.device->create_render_pipeline(d));
    composite = b.composites.end() - 1;
  }
  pass.set_pipeline(composite->second);
  const LayerSlot* slot = layer ? &r.layers.slots[*layer] : nullptr;
  pass.set_bind_group(0, slot ? slot->content_group : r.main_bind_group);
  const std::uint32_t offset = base;
  pass.set_bind_group(1, b.result_group, std::span(&offset, 1));
  pass.set_vertex_buffer(0, r.instance_buffer);
  // The record's index serves as first instance, so the vertex shader receives that record from
  // the frame's instance buffer.
  pass.draw(4, 1, 0, index);
  pass.set_scissor_rect(previous.x, previous.y, previous.width, previous.height);
}

}  // namespace oskel
