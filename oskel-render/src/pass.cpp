/*
 * Records a frame's draw stream into GPU render passes. Layers that own an offscreen target are
 * rendered first, inner ones before outer ones, then the frame pass draws the stream and
 * composites those targets where their scopes open. A range is cut recursively at layer scopes,
 * then at native surfaces, then at effects, and what remains goes out as instanced draws grouped
 * by bind group. PassContext carries the open pass and the scissor state through these steps.
 * Ranges are half-open instance indices, and a layer's open and end indices are markers that are
 * not drawn as instances.
 */
#include "oskel-render/pass.h"

#include <algorithm>
#include <cmath>

#include "oskel-render/backdrop_blur.h"
#include "oskel-render/native_surface.h"
#include "renderer_state.h"

namespace oskel {

// Callers ask for the pass again after nested work instead of keeping a reference, so a pass
// replaced in the context is picked up.
gpu::RenderPass& PassContext::active() const {
  if (!pass || !pass->is_open()) render_stop("active pass");
  return *pass;
}

// Intersects rect with the optional bound. With rect {10, 0, 50, 20} and bound {40, 10, 100, 100}
// the result is {40, 10, 20, 10}. Rectangles that do not overlap give zero width and height,
// tested before the unsigned subtraction, which would otherwise wrap around.
gpu::ScissorRect PassContext::bounded(const gpu::ScissorRect& rect) const {
  if (!bound) return rect;
  const std::uint32_t x0 = std::max(rect.x, bound->x);
  const std::uint32_t y0 = std::max(rect.y, bound->y);
  const std::uint32_t x1 = std::min(rect.x + rect.width, bound->x + bound->width);
  const std::uint32_t y1 = std::min(rect.y + rect.height, bound->y + bound->height);
  if (x0 >= x1 || y0 >= y1) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

gpu::ScissorRect PassContext::current_scissor() const {
  return bounded(scissor.value_or(gpu::ScissorRect{0, 0, width, height}));
}

namespace {

// Blurs a layer's content and leaves the result in slot.view, which the composite draw then shows.
// It must run after the layer's own pass has ended, because it opens passes of its own on the same
// encoder.
void encode_blur_passes(RendererState& r, gpu::CommandEncoder& encoder, LayerSlot& slot) {
  const GaussianShared& g = r.gaussian;
  if (!g.pipelines[0]) render_stop("layer blur passes without their pipelines");
  BlurState& b = *slot.blur;
  const std::uint32_t w = b.last_size[0];
  const std::uint32_t h = b.last_size[1];
  const std::uint32_t wr = b.reduced_size[0];
  const std::uint32_t hr = b.reduced_size[1];
  struct Step {
    std::shared_ptr<gpu::BindGroup> input;
    std::shared_ptr<gpu::TextureView> output;
    std::uint32_t width, height;
    std::size_t pipeline;
  };
  std::vector<Step> steps;
  // The two-step form stays at full size and goes through the scratch view. The other form does
  // three steps at the reduced size, alternating scratch, reduced and scratch so that no step
  // writes the view written just before it, and the last step returns to full size. Only the first
  // step depends on the dissolve flag.
  if (b.pass_count == 2) {
    steps = {{b.inputs[0], b.scratch_view, w, h, b.last_dissolve ? 1u : 0u},
             {b.inputs[1], slot.view, w, h, 0}};
  } else {
    if (!b.reduced) render_stop("a reduced layer blur without its reduced-work texture");
    steps = {{b.inputs[0], b.scratch_view, wr, hr, b.last_dissolve ? 3u : 2u},
             {b.inputs[1], b.reduced_view, wr, hr, 0},
             {b.reduced_input, b.scratch_view, wr, hr, 0},
             {b.inputs[3], slot.view, w, h, 4}};
  }
  for (const Step& s : steps) {
    gpu::RenderPass& pass = encoder.begin_render_pass(
        {"layer gaussian axis", s.output, gpu::LoadOp::Clear, {0, 0, 0, 0}, {}});
    // The viewport confines a reduced step to wr by hr even where the scratch view is larger.
    pass.set_viewport(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
    pass.set_pipeline(g.pipelines[s.pipeline]);
    pass.set_bind_group(0, s.input);
    pass.draw(3, 1);
    pass.end();
  }
}

void restore_scissor(PassContext& c, std::uint32_t w, std::uint32_t h) {
  const gpu::ScissorRect rect = c.bounded(c.scissor.value_or(gpu::ScissorRect{0, 0, w, h}));
  c.active().set_scissor_rect(rect.x, rect.y, rect.width, rect.height);
}

// The flat draw: a stretch without scopes, with native surfaces at their
// stream positions.
void draw_flat(RendererState& r, PassContext& c, gpu::TextureFormat format, std::uint32_t s,
               std::uint32_t e, bool allow_at_end, std::optional<std::uint32_t> layer) {
  if (r.surfaces && !r.surfaces->prepared.empty()) {
    const bool additive = layer && r.layers.records[*layer].dissolve;
    for (std::size_t i = 0; i < r.surfaces->prepared.size(); ++i) {
      const std::uint32_t d = r.surfaces->prepared[i].index;
      // A surface exactly at e belongs to the range that starts there, unless the caller says that
      // no such range follows.
      if (d < s || d > e || (d == e && !allow_at_end)) continue;
      draw_target_records(r, c, format, s, d, layer);
      draw_native_surface(*r.surfaces, c.active(), i, format, additive);
      s = d;
    }
  }
  draw_target_records(r, c, format, s, e, layer);
}

// Tells whether a surface at e must be drawn by the range ending there. After a layer's end index
// drawing resumes at end + 1, and after the last instance nothing resumes, so no later range would
// pick it up.
bool is_layer_end(const RendererState& r, std::uint32_t e) {
  if (e == r.instance_count) return true;
  return std::any_of(r.layers.records.begin(), r.layers.records.end(),
                     [&](const LayerRecord& l) { return l.end_index == e; });
}

}  // namespace

void draw_runs(RendererState& r, PassContext& c, gpu::TextureFormat format, std::uint32_t a,
               std::uint32_t b, std::optional<std::uint32_t> layer) {
  if (a >= b) return;
  gpu::RenderPass& pass = c.active();
  if (layer && r.layers.records[*layer].dissolve) {
    if (!r.dissolve_pipeline) render_stop("prepared dissolve");
    pass.set_pipeline(r.dissolve_pipeline);
  } else {
    pass.set_pipeline(uber_pipeline_for(r, format));
  }
  if (r.springs_on) pass.set_bind_group(1, r.springs_group);
  pass.set_vertex_buffer(0, r.instance_buffer);
  const LayerSlot* slot = layer ? &r.layers.slots[*layer] : nullptr;
  // Finds the first run ending after a, which needs runs sorted by end. With runs 0 to 5 and 5 to
  // 12, a = 3 and b = 8 draw instances 3 to 4 and then 5 to 7.
  auto run = std::upper_bound(r.runs.begin(), r.runs.end(), a,
                              [](std::uint32_t v, const DrawRun& run) { return v < run.end; });
  for (; run != r.runs.end() && run->start < b; ++run) {
    std::shared_ptr<gpu::BindGroup> group;
    // Inside a layer the bind groups come from its slot, outside from the renderer. A page without
    // a group of its own falls back to the general one.
    if (slot) {
      if (run->glyph_page && run->page < slot->glyph_page_groups.size()) {
        group = slot->glyph_page_groups[run->page];
      } else if (!run->glyph_page && run->page < slot->image_page_groups.size()) {
        group = slot->image_page_groups[run->page];
      }
      if (!group) group = slot->content_group;
    } else {
      if (run->glyph_page && run->page < r.glyph_extra.size()) {
        group = r.glyph_extra[run->page].bind_group;
      } else if (!run->glyph_page && run->page < r.image_slots.size() && r.image_slots[run->page]) {
        group = r.image_slots[run->page]->bind_group;
      }
      if (!group) group = r.main_bind_group;
    }
    pass.set_bind_group(0, group);
    const std::uint32_t from = std::max(a, run->start);
    const std::uint32_t to = std::min(run->end, b);
    pass.draw(4, to - from, 0, from);
  }
}

// Returns true when the given timestamps were not attached to a pass, so the caller can still use
// them.
bool encode_layers(RendererState& r, gpu::CommandEncoder& encoder,
                   std::optional<gpu::TimestampWrites> timestamps) {
  if (r.belt) belt_finish_into(*r.belt, encoder);
  bool unused = timestamps.has_value();
  // Goes backwards so that a nested layer, recorded after its parent, has its target filled before
  // the parent's pass composites it.
  for (std::size_t i = r.layers.records.size(); i-- > 0;) {
    const LayerRecord& l = r.layers.records[i];
    LayerSlot& slot = r.layers.slots[i];
    if (!l.needs_render || !slot.has_target()) continue;
    PassContext c;
    c.encoder = &encoder;
    c.label = "isolated group";
    c.view = slot.view;
    c.width = static_cast<std::uint32_t>(l.size[0]);
    c.height = static_cast<std::uint32_t>(l.size[1]);
    gpu::RenderPassDescriptor d{"isolated group", slot.view, gpu::LoadOp::Clear, {0, 0, 0, 0}, {}};
    if (unused) {
      d.timestamps = timestamps;
      unused = false;
    }
    c.pass = &encoder.begin_render_pass(d);
    c.pass->set_viewport(0, 0, l.size[0], l.size[1]);
    // Calls the nested form directly because draw_range would reject a range that starts just
    // inside a scope.
    draw_range_nested(r, c, gpu::TextureFormat::Rgba16Float, l.open_index + 1, l.end_index,
                      static_cast<std::uint32_t>(i));
    c.active().end();
    if (slot.blur) encode_blur_passes(r, encoder, slot);
  }
  return unused;
}

// Repeatedly takes the first scope opening in s to e, draws what lies before it, handles the
// scope, and continues after its end. Records must be ordered by open index, so that an outer
// scope is found before the scopes inside it.
void draw_range_nested(RendererState& r, PassContext& c, gpu::TextureFormat format, std::uint32_t s,
                       std::uint32_t e, std::optional<std::uint32_t> layer) {
  while (true) {
    const LayerRecord* group = nullptr;
    std::uint32_t group_index = 0;
    for (std::uint32_t i = 0; i < r.layers.records.size(); ++i) {
      const LayerRecord& l = r.layers.records[i];
      if (l.open_index >= s && l.open_index < e) {
        group = &l;
        group_index = i;
        break;
      }
    }
    if (!group) {
      draw_flat(r, c, format, s, e, is_layer_end(r, e), layer);
      return;
    }
    const std::uint32_t g = group->open_index;
    const std::uint32_t f = group->end_index;
    if (f >= e) render_stop("draw_range must not split a layer scope");
    draw_flat(r, c, format, s, g, true, layer);
    LayerSlot& slot = r.layers.slots[group_index];
    // Without a target, a scope at full opacity is drawn straight into the current pass, under a
    // scissor if it has a clip.
    if (!slot.has_target()) {
      if (group->opacity != 1.0f) {
        // skipped with its whole scope
      } else if (group->clip == kUnboundedClip) {
        draw_range_nested(r, c, format, g + 1, f, layer);
      } else {
        float ox = 0, oy = 0, w = static_cast<float>(r.width), h = static_cast<float>(r.height);
        if (layer) {
          const LayerRecord& outer = r.layers.records[*layer];
          ox = outer.lo[0];
          oy = outer.lo[1];
          w = outer.size[0];
          h = outer.size[1];
        }
        // Moves the clip into the target's coordinates and rounds outwards to whole pixels. A clip
        // from 10.4 to 20.2 in a layer starting at 4 gives 6 to 17, a width of 11.
        const float x0 = std::clamp(std::floor(group->clip.x) - ox, 0.0f, w);
        const float y0 = std::clamp(std::floor(group->clip.y) - oy, 0.0f, h);
        const float x1 = std::clamp(std::ceil(group->clip.z) - ox, 0.0f, w);
        const float y1 = std::clamp(std::ceil(group->clip.w) - oy, 0.0f, h);
        const gpu::ScissorRect clip{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                                    static_cast<std::uint32_t>(x1 - x0),
                                    static_cast<std::uint32_t>(y1 - y0)};
        // A scope wholly outside the damaged rectangle draws nothing there.
        const gpu::ScissorRect drawn = c.bounded(clip);
        if (x0 < x1 && y0 < y1 && drawn.width > 0 && drawn.height > 0) {
          const auto previous = c.scissor;
          // Stores the clip without the bound, which is applied again whenever the scissor is
          // read.
          c.scissor = clip;
          c.active().set_scissor_rect(drawn.x, drawn.y, drawn.width, drawn.height);
          draw_range_nested(r, c, format, g + 1, f, layer);
          c.scissor = previous;
          restore_scissor(c, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        }
      }
    } else {
      gpu::RenderPass& pass = c.active();
      if (layer && r.layers.records[*layer].dissolve) {
        if (!r.dissolve_composite_pipeline) render_stop("prepared dissolve");
        pass.set_pipeline(r.dissolve_composite_pipeline);
      } else {
        pass.set_pipeline(composite_pipeline_for(r, format));
      }
      if (r.springs_on) pass.set_bind_group(1, r.springs_group);
      pass.set_bind_group(0, slot.composite_group);
      pass.set_vertex_buffer(0, slot.composite);
      pass.draw(4, 1);
    }
    s = f + 1;
  }
}

// Entry point for a top-level range. An empty range is still processed at the end of the stream,
// because a surface may sit there.
void draw_range(RendererState& r, PassContext& c, gpu::TextureFormat format, std::uint32_t s,
                std::uint32_t e) {
  if (s >= e && e != r.instance_count) return;
  if (r.belt) belt_flush(*r.belt);
  for (const LayerRecord& l : r.layers.records) {
    // For a layer opening at 3 and ending at 7, a boundary at 4 to 7 is refused, while 3 and 8 are
    // accepted.
    if ((l.open_index < s && s <= l.end_index) || (l.open_index < e && e <= l.end_index)) {
      render_stop("draw_range must not split a layer scope");
    }
  }
  c.scissor.reset();
  draw_range_nested(r, c, format, s, e, std::nullopt);
}

void encode_frame_pass(RendererState& r, gpu::CommandEncoder& encoder,
                       const std::shared_ptr<gpu::TextureView>& view, gpu::LoadOp load,
                       gpu::Color clear, std::optional<gpu::TimestampWrites> timestamps,
                       const EffectPainter* painter) {
  if (!timestamps && r.surfaces) timestamps = surface_frame_timestamps(*r.surfaces);
  // The frame's GPU time starts with its first pass: an offscreen layer pass
  // when there is one, else the main pass, which always records the end.
  std::optional<gpu::TimestampWrites> layer_timestamps;
  if (timestamps && timestamps->beginning)
    layer_timestamps = gpu::TimestampWrites{timestamps->query_set, timestamps->beginning, {}};
  const bool beginning_unused = encode_layers(r, encoder, layer_timestamps);
  // A layer pass has taken the beginning timestamp, so the frame pass must not write it a second
  // time.
  if (layer_timestamps && !beginning_unused) timestamps->beginning.reset();
  PassContext c;
  c.encoder = &encoder;
  c.label = "frame";
  c.view = view;
  c.width = view->width();
  c.height = view->height();
  c.painter = painter;
  c.pass = &encoder.begin_render_pass({"frame", view, load, clear, timestamps});
  draw_range(r, c, view->format(), 0, r.instance_count);
  c.active().end();
}

void render_frame(RendererState& r, gpu::CommandEncoder& encoder,
                  const std::shared_ptr<gpu::TextureView>& view, const std::array<float, 4>& clear,
                  const EffectPainter* painter) {
  encode_frame_pass(r, encoder, view, gpu::LoadOp::Clear, {clear[0], clear[1], clear[2], clear[3]},
                    std::nullopt, painter);
}

// Takes ownership of the encoder. Both belts are dealt with before the encoder is finished and
// submitted.
gpu::SubmissionIndex submit_frame(RendererState& r, std::unique_ptr<gpu::CommandEncoder> encoder) {
  if (r.belt) belt_flush(*r.belt);
  if (r.second_belt) belt_finish_into(*r.second_belt, *encoder);
  if (r.surfaces) return submit_with_video_completion(*r.surfaces, *r.device, std::move(encoder));
  return r.device->queue().submit(encoder->finish());
}

}  // namespace oskel

namespace oskel {

// Effects must be sorted by index. With effects at 3 and 7 in 0 to 10, it draws 0 to 2, the
// effect, 4 to 6, the effect, then 8 to 9. Each draw_runs call that has instances sets its
// pipeline and buffers again, so it does not depend on state left by an effect.
void draw_target_records(RendererState& r, PassContext& c, gpu::TextureFormat format,
                         std::uint32_t a, std::uint32_t b, std::optional<std::uint32_t> layer) {
  auto effect =
      std::lower_bound(r.effects.begin(), r.effects.end(), a,
                       [](const EffectRecord& e, std::uint32_t v) { return e.index < v; });
  std::uint32_t position = a;
  for (; effect != r.effects.end() && effect->index < b; ++effect) {
    draw_runs(r, c, format, position, effect->index, layer);
    encode_effect_record(r, c, format, effect->index, layer);
    position = effect->index + 1;
  }
  draw_runs(r, c, format, position, b, layer);
}

}  // namespace oskel
