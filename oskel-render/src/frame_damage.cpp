// The kept-image frame: every prepared frame is compared with the one
// before it, and the frame drawn into the renderer's kept image redraws only
// the rectangles that changed since that image was last drawn; the whole
// image is then copied into the window's surface texture, so nothing relies
// on a swapchain image keeping its pixels.

#include <algorithm>
#include <cmath>

#include "renderer_state.h"

namespace oskel {

namespace {

bool rows_meet(const AtlasRows& rows, std::uint32_t page, float top, float height) {
  if (rows.page != page) return false;
  // A texel row either side: the sampler may reach into it.
  const float first = top - 1;
  const float end = top + height + 1;
  return first < static_cast<float>(rows.end) && end > static_cast<float>(rows.first);
}

// Image records that sample atlas rows written this frame: the atlas may
// hold another picture there now.
void add_image_damage(DamageState& d, std::span<const Instance> instances,
                      std::span<const DamageRect> footprints) {
  if (d.image_rows.empty() && !d.image_pages_changed) return;
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const Instance& r = instances[i];
    if (r.kind() != InstanceKind::image) continue;
    const bool touched =
        d.image_pages_changed ||
        std::any_of(d.image_rows.begin(), d.image_rows.end(), [&](const AtlasRows& rows) {
          return rows_meet(rows, r.image_page(), r.uv.y, r.uv.w);
        });
    if (touched) d.pending.add(footprints[i]);
  }
}

// A hash of the coverage a glyph record samples (with a texel around it), 0
// for other records. A glyph's texels change only when its atlas page was
// started again, and then an unchanged record may show another glyph: the
// hashes of the two frames tell.
std::vector<std::uint64_t> glyph_coverage(std::span<const Instance> instances,
                                          std::span<const GlyphPageUpload> pages) {
  std::vector<std::uint64_t> out(instances.size(), 0);
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const Instance& r = instances[i];
    if (r.kind() != InstanceKind::glyph) continue;
    const std::uint32_t page = r.glyph_page();
    if (page >= pages.size()) continue;
    const std::span<const std::uint8_t> pixels = pages[page].pixels;
    const float w = r.uv.z > 0 ? r.uv.z : r.rect.z;
    const float h = r.uv.w > 0 ? r.uv.w : r.rect.w;
    const DamageRect block = rect_intersection(
        pixel_rect_around({r.uv.x - 1, r.uv.y - 1, r.uv.x + w + 1, r.uv.y + h + 1}),
        {0, 0, static_cast<std::int32_t>(kGlyphAtlasSide),
         static_cast<std::int32_t>(kGlyphAtlasSide)});
    std::uint64_t hash = 0x9e3779b97f4a7c15ull;
    for (std::int32_t y = block.y0; y < block.y1; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * kGlyphAtlasSide;
      if (row + static_cast<std::size_t>(block.x1) > pixels.size()) break;
      for (std::int32_t x = block.x0; x < block.x1; ++x) {
        hash = (hash ^ pixels[row + static_cast<std::size_t>(x)]) * 0x100000001b3ull;
      }
    }
    out[i] = hash | 1;
  }
  return out;
}

std::vector<bool> layer_targets(const LayerState& layers) {
  std::vector<bool> out(layers.records.size(), false);
  for (std::size_t i = 0; i < layers.records.size() && i < layers.slots.size(); ++i) {
    out[i] = layers.slots[i].has_target();
  }
  return out;
}

// Layer index of each layer's opening record, for the frame's list.
std::vector<std::int32_t> layer_of_record(std::span<const Instance> instances) {
  std::vector<std::int32_t> out(instances.size(), -1);
  std::int32_t next = 0;
  for (std::size_t i = 0; i < instances.size(); ++i) {
    if (instances[i].kind() == InstanceKind::layer_composite) out[i] = next++;
  }
  return out;
}

bool inside_a_layer(const LayerState& layers, std::uint32_t index) {
  return std::any_of(layers.records.begin(), layers.records.end(), [&](const LayerRecord& l) {
    return l.open_index < index && index < l.end_index;
  });
}

// What one effect or backdrop record reads from the window (its input) and
// writes there, in window pixels; empty for records inside layers, which are
// drawn whole into their layer's target.
struct BackdropReader {
  DamageRect reads;
  DamageRect writes;
};

std::vector<BackdropReader> backdrop_readers(const RendererState& r) {
  std::vector<BackdropReader> out;
  for (const EffectRecord& e : r.effects) {
    const Instance& rec = e.instance;
    if (inside_a_layer(r.layers, e.index)) continue;
    if (rec.kind() == InstanceKind::backdrop_blur) {
      BackdropReader reader;
      reader.writes = pixel_rect_around(record_bounds(rec));
      reader.reads = reader.writes;
      if (r.backdrop) {
        for (const BackdropPlanEntry& p : r.backdrop->plan) {
          if (p.index != e.index) continue;
          reader.reads =
              rect_union(reader.reads, pixel_rect_around({p.lo[0], p.lo[1], p.hi[0], p.hi[1]}));
        }
      }
      out.push_back(reader);
    } else if (rec.kind() == InstanceKind::effect_slot && rec.reads_backdrop()) {
      const DamageRect region = pixel_rect_around(rec.clip);
      out.push_back({region, rect_union(region, pixel_rect_around(record_bounds(rec)))});
    }
  }
  return out;
}

// A record that reads what lies under it must see all of it drawn afresh
// in the same pass: when the damage touches what any of them reads, every
// one of them is redrawn with all it reads, in one rectangle (their shared
// backdrop copy then changes exactly as in a full frame).
void add_backdrop_damage(const RendererState& r, DamageRegion& region) {
  const std::vector<BackdropReader> readers = backdrop_readers(r);
  const bool touched = std::any_of(readers.begin(), readers.end(), [&](const BackdropReader& b) {
    return region.intersects(b.reads) || region.intersects(b.writes);
  });
  if (!touched) return;
  for (const BackdropReader& b : readers) {
    region.add(b.reads);
    region.add(b.writes);
  }
  region.collapse();
}

gpu::ScissorRect scissor_of(const DamageRect& p) {
  return {static_cast<std::uint32_t>(p.x0), static_cast<std::uint32_t>(p.y0),
          static_cast<std::uint32_t>(p.x1 - p.x0), static_cast<std::uint32_t>(p.y1 - p.y0)};
}

// Above this share of the window one full pass is cheaper than several
// scissored ones.
constexpr double kFullRedrawShare = 0.5;

}  // namespace

void damage_note_frame(RendererState& r, std::span<const GlyphPageUpload> glyph_pages,
                       std::span<const Instance> instances, std::uint32_t width,
                       std::uint32_t height) {
  DamageState& d = r.damage;
  std::vector<DamageRect> footprints =
      record_footprints(instances, r.layers.records, width, height);
  std::vector<std::uint64_t> coverage = glyph_coverage(instances, glyph_pages);
  std::vector<bool> targets = layer_targets(r.layers);
  // Records the GPU moves, a new size or a new colour encoding change every
  // pixel whatever the records say.
  if (r.springs_on || width != d.width || height != d.height || r.srgb_blend != d.srgb_blend) {
    d.pending_full = true;
  }
  if (!d.pending_full) {
    const PaintDiff diff = diff_paint_lists(d.before, instances);
    for (const std::uint32_t i : diff.removed) d.pending.add(d.before_footprints[i]);
    for (const std::uint32_t i : diff.added) d.pending.add(footprints[i]);
    const std::vector<std::int32_t> before_layers = layer_of_record(d.before);
    const std::vector<std::int32_t> after_layers = layer_of_record(instances);
    for (const auto& [i, j] : diff.kept) {
      // A layer that gained or lost its target draws differently (a faded
      // layer without one is left out).
      bool differs = d.before_footprints[i] != footprints[j] || d.before_coverage[i] != coverage[j];
      const std::int32_t bl = before_layers[i];
      const std::int32_t al = after_layers[j];
      if (bl >= 0 && al >= 0 && static_cast<std::size_t>(bl) < d.before_layer_targets.size() &&
          static_cast<std::size_t>(al) < targets.size()) {
        differs = differs || d.before_layer_targets[static_cast<std::size_t>(bl)] !=
                                 targets[static_cast<std::size_t>(al)];
      }
      if (!differs) continue;
      d.pending.add(d.before_footprints[i]);
      d.pending.add(footprints[j]);
    }
    add_image_damage(d, instances, footprints);
  }
  d.image_rows.clear();
  d.image_pages_changed = false;
  d.before.assign(instances.begin(), instances.end());
  d.before_footprints = std::move(footprints);
  d.before_coverage = std::move(coverage);
  d.before_layer_targets = std::move(targets);
  d.width = width;
  d.height = height;
  d.srgb_blend = r.srgb_blend;
}

void render_frame_kept(RendererState& r, gpu::CommandEncoder& encoder,
                       const std::shared_ptr<gpu::Texture>& destination,
                       const std::array<float, 4>& clear, const EffectPainter* painter) {
  DamageState& d = r.damage;
  const std::uint32_t width = destination->width();
  const std::uint32_t height = destination->height();
  if (!d.kept || d.kept->width() != width || d.kept->height() != height ||
      d.kept->format() != destination->format()) {
    d.kept =
        r.device->create_texture({"kept frame", width, height, 1, destination->format(),
                                  gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc |
                                      gpu::TextureUsage::CopyDst});
    d.kept_view = d.kept->create_view();
    d.pending_full = true;
  }
  // An effect painter draws what it likes, and video frames change on their
  // own: neither shows in the records.
  bool full = d.pending_full || d.kept_clear != clear || (painter && *painter) || r.surfaces ||
              width != r.width || height != r.height;
  DamageRegion region = d.pending;
  if (!full) {
    add_backdrop_damage(r, region);
    const double window = static_cast<double>(width) * static_cast<double>(height);
    full = static_cast<double>(region.area()) > kFullRedrawShare * window;
  }
  const gpu::Color clear_color{clear[0], clear[1], clear[2], clear[3]};
  if (full) {
    encode_frame_pass(r, encoder, d.kept_view, gpu::LoadOp::Clear, clear_color, std::nullopt,
                      painter);
    d.last = {
        true,
        {DamageRect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}},
        static_cast<std::int64_t>(width) * height};
  } else {
    // Layers are drawn whatever the damage: a cached layer's target must
    // hold what its fingerprint says, seen or not.
    encode_layers(r, encoder, std::nullopt);
    d.last = {false, {}, 0};
    for (const DamageRect& rect : region.rects()) {
      const gpu::ScissorRect area = scissor_of(rect);
      PassContext c;
      c.encoder = &encoder;
      c.label = "frame";
      c.view = d.kept_view;
      c.width = width;
      c.height = height;
      c.painter = painter;
      c.bound = area;
      c.pass = &encoder.begin_render_pass(
          {"frame", d.kept_view, gpu::LoadOp::Clear, clear_color, std::nullopt}, area);
      draw_range(r, c, d.kept->format(), 0, r.instance_count);
      c.active().end();
      d.last.rects.push_back(rect);
      d.last.area += rect.area();
    }
  }
  encoder.copy_texture_to_texture({d.kept, 0, 0, 0}, {destination, 0, 0, 0}, width, height);
  d.pending.clear();
  d.pending_full = false;
  d.kept_clear = clear;
}

}  // namespace oskel
