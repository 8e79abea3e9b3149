#include "oskel-runtime/paint_build.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "motion/element_loops.h"
#include "motion/paint_motion.h"
#include "motion/reveal_fade.h"
#include "motion/row_motion.h"
#include "motion/scalar_props.h"
#include "motion/text_flights.h"
#include "oskel-motion/color.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-render/clip_rect.h"
#include "oskel-runtime/cache_layer.h"
#include "oskel-runtime/cache_paint.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/hit_regions.h"
#include "oskel-runtime/hover_fills.h"
#include "oskel-runtime/input_help.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/pill_paint.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel-runtime/pixels_watch.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"
#include "oskel-text/text_caches_trim.h"
#include "oskel/edit_binding.h"
#include "oskel/line_inset.h"
#include "paint/anchor_paint.h"
#include "paint/animated_extras.h"
#include "paint/box_fills.h"
#include "paint/box_shadow.h"
#include "paint/caret_paint.h"
#include "paint/content.h"
#include "paint/focus_ring.h"
#include "paint/icon_paint.h"
#include "paint/link_paint.h"
#include "paint/paint_builders.h"
#include "paint/placeholder_paint.h"
#include "paint/presence_pass.h"
#include "paint/rounded_clip.h"
#include "paint/shape_paint.h"
#include "paint/shape_path.h"
#include "paint/text_scale.h"
#include "paint/video_paint.h"
#include "scroll/scroll_paint.h"
#include "scroll/sticky.h"
#include "selection/selection_paint.h"

namespace oskel {
namespace {

constexpr float kMaxLayerBlur = 64;
constexpr int kMaxBackdrops = 4;

// Whether [lo, lo + size) reaches [from, to); a rectangle without extent
// reaches where it lies.
bool spans_into(float lo, float size, float from, float to) {
  return size > 0 ? lo < to && lo + size > from : lo >= from && lo < to;
}

// Whether a node drawn at `rect` (device pixels) under `clip` shows in the
// window at all.
bool reaches_window(const WindowRuntimeCore& runtime, const Vec4& rect, const Vec4& clip,
                    const NodePaintState& state) {
  if (state.turn_index != 0) return true;
  const float scale = runtime.window.device_scale;
  const Vec4 window{0, 0, runtime.window.viewport_size[0] * scale,
                    runtime.window.viewport_size[1] * scale};
  const Vec4 c = clip_overlap(clip_overlap(window, clip), state.reach);
  return spans_into(rect.x, rect.z, c.x, c.z) && spans_into(rect.y, rect.w, c.y, c.w);
}

bool is_ancestor(const NodeList& nodes, uint32_t ancestor, uint32_t index) {
  for (std::optional<uint32_t> p = nodes[index].parent; p; p = nodes[*p].parent) {
    if (*p == ancestor) return true;
  }
  return false;
}

// An escaping node leaves its ancestors' clips and layers but stays turned
// with them: the turned layers of its ancestors open again around it,
// outermost first. It keeps their turn for its hit regions too.
void reopen_ancestor_turns(PaintFrame& paint, const NodeList& nodes, uint32_t index) {
  std::vector<uint32_t> chain;
  for (std::optional<uint32_t> p = nodes[index].parent; p; p = nodes[*p].parent)
    chain.push_back(*p);
  bool outermost = true;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    const std::optional<uint32_t> parent = nodes[*at].parent;
    const uint32_t turn = paint.states[*at].turn_index;
    const uint32_t outer = parent ? paint.states[*parent].turn_index : 0;
    if (turn == 0 || turn == outer || turn > paint.turns.size()) continue;
    const Turn& t = paint.turns[turn - 1];
    // The recorded clip is in window space: it holds for the outermost
    // layer only; the layers inside it are turned frames of their own.
    ClipInput clip;
    if (outermost) clip.clip = t.clip;
    outermost = false;
    open_turned_layer(paint.list, paint.scopes, index, t.node_rect, t.angle, t.pivot, clip,
                      std::nullopt);
  }
}

uint64_t mix(uint64_t h, uint64_t v) {
  return (h ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
}

// The cache layer being painted (or elided) while the walk is inside it.
struct PendingCache {
  CacheLayerRequest request;
  uint64_t counter_at_open = 0;
};

struct CacheWalk {
  std::optional<PendingCache> pending;
  // Records elided subtrees stand for, so the running count goes on as if
  // they had been painted.
  uint64_t elided_records = 0;
  bool eliding() const { return pending && pending->request.elided; }
};

void submit_pending_cache(PaintFrame& paint, CacheWalk& walk, const LayerScopeEntry& entry) {
  const PendingCache p = *walk.pending;
  walk.pending.reset();
  const size_t before = paint.list.instances.size();
  uint64_t counter = before + walk.elided_records;
  walk.elided_records += submit_cache_layer(paint.layer_cache, paint.list, p.request,
                                            entry.open_index, paint.layer_cache.current_mark,
                                            counter, p.counter_at_open, entry.surfaces_at_open);
  CacheLayerStats& stats = paint.cache_stats;
  const size_t after = paint.list.instances.size();
  if (p.request.elided) {
    ++stats.elided;
  } else if (after == entry.open_index + 2 && before > entry.open_index + 1) {
    ++stats.reused;
    walk.elided_records += before - entry.open_index - 1;
  } else if (after > entry.open_index) {
    ++stats.redrawn;
  }
}

// A picture inside a kept layer is watched even while the layer is not
// painted again, and its version is part of the layer's picture.
void note_cached_picture(PaintFrame& paint, CacheWalk& walk, const Pixels& pixels) {
  if (!walk.pending) return;
  if (walk.eliding()) pixels_watch_shown(paint.watched_pixels, pixels);
  const auto [id, version] = pixels_identity(pixels);
  uint64_t& pictures = walk.pending->request.pictures;
  pictures = mix(mix(pictures, id), version);
}

// A video inside a kept layer: the frame it shows is part of the layer's
// picture, painted again or left out.
void note_cached_video(CacheWalk& walk, const NativeSurfaceShared* surface,
                       const SurfacePlayer::Step& step) {
  if (!walk.pending) return;
  uint64_t& pictures = walk.pending->request.pictures;
  pictures = surface_frame_hash(pictures, surface, step.changes);
}

void close_scope(PaintFrame& paint, CacheWalk& walk) {
  const LayerScopeEntry entry = paint.scopes.back();
  paint.scopes.pop_back();
  if (entry.cache) {
    submit_pending_cache(paint, walk, entry);
    return;
  }
  close_layer_scope(paint.list, entry.open_index, entry.surfaces_at_open);
}

// Opens the cache layer of a static cache root, eliding its subtree when the
// stored picture still holds and the renderer still has it.
void open_cache_layer(PaintFrame& paint, CacheWalk& walk, uint32_t index, NodeId id,
                      const Vec4& rect, float zoom, const ClipInput& clip) {
  CacheLayerRequest r;
  r.node = index;
  r.key = cache_layer_key(id);
  r.origin = {rect.x, rect.y};
  r.extent = {static_cast<uint32_t>(std::lround(rect.z)),
              static_cast<uint32_t>(std::lround(rect.w))};
  r.scale = zoom;
  r.mark = paint.layer_cache.current_mark;
  r.stamp = mix(cache_layer_stamp(paint.cache_frame, index), std::bit_cast<uint32_t>(zoom));
  const LayerCache& cache = paint.layer_cache;
  if (const auto entry = cache.entries.find(r.key); entry != cache.entries.end()) {
    const auto held = cache.fingerprints.find(r.key);
    if (entry->second.stamp == r.stamp && held != cache.fingerprints.end() &&
        held->second == entry->second.fingerprint) {
      r.elided = true;
      r.count = entry->second.count;
    }
  }
  Instance scope = Instance::layer_composite(rect, 1);
  scope.clip = clip.clip;
  scope.fade = clip.words();
  paint.scopes.push_back({index, paint.list.instances.size(), paint.list.surfaces.size(), true});
  walk.pending = PendingCache{r, paint.list.instances.size() + walk.elided_records};
  paint.list.instances.push_back(scope);
  paint.cache_keys.push_back(r.key);
  ++paint.cache_stats.layers;
}

// Pictures of nodes that no longer ask for a layer are forgotten once there
// are more of them than a window is likely to bring back.
void forget_unused_layers(PaintFrame& paint) {
  constexpr size_t kSpareEntries = 256;
  LayerCache& cache = paint.layer_cache;
  if (cache.entries.size() <= paint.cache_keys.size() + kSpareEntries) return;
  std::sort(paint.cache_keys.begin(), paint.cache_keys.end());
  std::erase_if(cache.entries, [&](const auto& e) {
    return !std::binary_search(paint.cache_keys.begin(), paint.cache_keys.end(), e.first);
  });
}

Color to_color(const Rgba& c) {
  return {c[0], c[1], c[2], c[3]};
}

// An element colour (sRGB, straight) in linear light, or its animated value.
Color animated_linear(const MotionWorld& world, NodeId id, PropId prop, const Color& c) {
  const Color l = linear_color(c);
  return to_color(animated_color_or(world, id, prop, {l.r, l.g, l.b, l.a}));
}

// An icon's or a text's colour pulled toward the node's tint.
Color tinted(const Color& c, const RetainedNode& node, float amount) {
  const ElementExtras* extras = node.appearance.extras.get();
  if (!(amount > 0) || !extras || !extras->tint) return c;
  const Color t = linear_color(extras->tint->color);
  return {c.r + (t.r - c.r) * amount, c.g + (t.g - c.g) * amount, c.b + (t.b - c.b) * amount,
          c.a + (t.a - c.a) * amount};
}

struct NodeBox {
  Vec4 rect;  // x, y, w, h
  Vec4 radii;
  Color fill;              // linear, straight
  Color border;            // linear, straight
  Color border_bottom;     // the ring's colour at the bottom; the border colour unless set
  float border_width = 0;  // pixels
  // Dash and gap lengths in pixels; a dashed ring is its own record.
  std::optional<std::array<float, 2>> dash;
  float zoom = 1;  // the subtree's presence or scale zoom
  bool has_text = false;
  const std::vector<BoxShadow>* shadows = nullptr;
  int visible_shadows = 0;

  bool shows_background() const { return fill.a > 0; }
  bool shows_border() const { return border_width > 0 && border.a > 0; }
};

void paint_box(PaintFrame& paint, const NodeBox& box, float opacity, const ClipInput& clip) {
  const Vec4 fill = premultiplied_fill(box.fill, paint.encode_srgb, opacity);
  const bool ring = box.shows_border();
  const Vec4 border = ring ? premultiplied_fill(box.border, paint.encode_srgb, opacity) : Vec4{};
  if (fill.w <= 0 && !(ring && border.w > 0)) return;
  if (ring && box.dash) {
    if (fill.w > 0) {
      Instance background = Instance::rounded_rect(box.rect, box.radii, fill, Vec4{}, 0);
      background.clip = clip.clip;
      background.fade = clip.words();
      paint.list.instances.push_back(background);
    }
    if (border.w <= 0.0005f) return;
    const Vec4 bottom = premultiplied_fill(box.border_bottom, paint.encode_srgb, opacity);
    Instance dashes = Instance::dashed_border(box.rect, box.radii, border, bottom, box.border_width,
                                              (*box.dash)[0], (*box.dash)[1], 0);
    dashes.clip = clip.clip;
    dashes.fade = clip.words();
    paint.list.instances.push_back(dashes);
    return;
  }
  const Vec4 bottom =
      ring ? premultiplied_fill(box.border_bottom, paint.encode_srgb, opacity) : border;
  if (ring && !(bottom == border)) {
    // A ring that turns from one colour at the top to another at the bottom.
    Instance shaded =
        Instance::vertical_gradient(box.rect, box.radii, fill, bottom, border, box.border_width);
    shaded.clip = clip.clip;
    shaded.fade = clip.words();
    paint.list.instances.push_back(shaded);
    return;
  }
  Instance record =
      Instance::rounded_rect(box.rect, box.radii, fill, border, ring ? box.border_width : 0);
  record.clip = clip.clip;
  record.fade = clip.words();
  // A ring around nothing leaves its inside unrasterised.
  if (ring && !(fill.w > 0)) {
    push_ring_banded(paint.list, record);
    return;
  }
  paint.list.instances.push_back(record);
}

// The texts whose origin moves this frame, by node index and closed by an
// entry past the last node: each single-line field whose text overflows,
// scrolled (points) so its caret stays inside it.
void gather_text_shifts(const WindowRuntimeCore& runtime, std::vector<KeyOffset>& shifts) {
  shifts.clear();
  const auto& scrolls = runtime.selection.field_scrolls;
  if (scrolls.empty()) return;
  const NodeList& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].edit_binding || !nodes[i].edit_binding->single_line) continue;
    if (const auto it = scrolls.find(nodes[i].path); it != scrolls.end())
      shifts.push_back({.key = i, .offset = it->second, .value = 0});
  }
  shifts.push_back({.key = static_cast<uint32_t>(nodes.size()), .offset = 0, .value = 0});
}

// Where node `index`'s text starts, device pixels: inside its padding, moved
// left by its shift when it has one.
std::array<float, 2> text_origin(const WindowRuntimeCore& runtime, uint32_t index,
                                 const ContentPaintContext& c) {
  std::array<float, 2> origin{c.content.x, c.content.y};
  if (const auto shift = sorted_key_offset(runtime.paint.text_shifts, index))
    origin[0] -= *shift * runtime.window.device_scale * c.scale;
  return origin;
}

// The largest font size or line height a text uses, points: the furthest
// its glyphs may reach beyond their line's box.
float tallest_line(const ElementText& text) {
  const auto line_of = [](float size, float line_height) {
    return std::max(size, line_height > 0 ? line_height : 1.25f * size);
  };
  float tallest = line_of(text.style.font_size, text.style.line_height);
  for (const StyleRun& run : text.runs) {
    if (run.size) tallest = std::max(tallest, line_of(*run.size, 0));
  }
  return tallest;
}

void paint_text(WindowRuntimeCore& runtime, uint32_t index, const ContentPaintContext& c,
                const std::vector<SelectedRange>& selected, uint64_t& glyphs) {
  const RetainedNode& node = runtime.tree.nodes[index];
  PaintFrame& paint = runtime.paint;
  TextSystem& ts = *runtime.text;
  const ElementText& text = *node.text;
  const Layout& layout = *node.text_layout;
  // The layout's own scale: what is drawn from it is then scaled by `at`.
  const float scale = runtime.window.device_scale;
  const float opacity = c.opacity;
  const ClipInput& clip = c.clip;
  const std::array<float, 2> origin = text_origin(runtime, index, c);
  const TextScale at = text_scale(c.scale, c.scale_mode, c.unit_scale, &paint.scale_settle);
  std::vector<Instance>& records = paint.list.instances;
  // A text whose colour changed passes between its colours.
  const Color colour =
      tinted(animated_linear(runtime.motion, node.node_id, prop::kContentColor, text.color), node,
             c.tint_amount);
  // The text's ranges refer to the full text; a cut text shows fewer bytes.
  const auto cut_a = static_cast<uint32_t>(node.text_cut.first);
  const auto cut_b = static_cast<uint32_t>(node.text_cut.second);
  const bool cut = node.text_truncated;
  const std::vector<StyleRun> runs = cut ? ellipsis_remap_runs(cut_a, cut_b, text.runs) : text.runs;
  if (!text.line_kinds.empty()) {
    ParagraphPaint p;
    p.left = origin[0];
    p.right = c.content.z;
    p.scale = scale;
    p.zoom = at.zoom;
    p.raster_scale = at.raster;
    // A text rasterised at its resting size has its labels placed after
    // the emission, not by it.
    p.emit_at_zero = c.unit_scale;
    // Every shift of the node (scroll, motion, sticky, anchor) is in its
    // origin already: its decorations take no further offset.
    p.paint_offset = {0, 0};
    p.opacity = opacity;
    p.origin = origin;
    p.text_color = colour;
    p.encode_srgb = paint.encode_srgb;
    p.clip = clip;
    paint_paragraph_decorations(paint.list, ts, paint.images, paint.color_glyph_pixels, paint.quads,
                                text, layout, p);
  }
  // Links the pointer is over or holds take their state's paints.
  std::vector<LinkPaintOverride> overrides;
  if (!paint.link_pieces.empty()) {
    std::optional<std::pair<uint64_t, uint64_t>> cut;
    if (node.text_truncated) cut = node.text_cut;
    // The pointer finds a link where it is drawn; its paints are laid out
    // at the resting size and zoomed with the rest of the text.
    std::vector<LinkPiece> drawn = paint.link_pieces;
    zoom_link_pieces(drawn, {c.content.x, c.content.y}, at.zoom);
    link_paint_overrides(text, node_link_states(runtime, node, drawn), cut, overrides);
  }
  const SelectionPaint selection{
      origin, runtime.window.device_scale, opacity, paint.encode_srgb, clip, colour, at.zoom};
  const size_t unscaled = records.size();
  paint_edit_selection(paint.list, runtime, index, selection);
  // Boxes under the glyphs, each over those before it: pills, run
  // backgrounds and underlines, decorations, strikethrough bars.
  paint.boxes.clear();
  paint.inline_icons.clear();
  // A cut text is laid out without the room pills take, so it shows none.
  if (!text.pills.empty() && !node.text_truncated) {
    const std::vector<PillPaint> pills = pill_paints(text.pills, text.color, text.pill_color);
    paint_span_pills(layout, pills, origin, text.color, paint.boxes, text.style.font_size, scale,
                     paint.inline_icons);
  }
  paint_run_backgrounds_and_underlines(
      layout, runs, cut ? ellipsis_remap_spans(cut_a, cut_b, text.border_spans) : text.border_spans,
      scale, origin, paint.boxes);
  const uint32_t shown = layout.text_length;
  paint_text_decorations(
      layout, cut ? ellipsis_remap_styles(cut_a, cut_b, text.decorations) : text.decorations, shown,
      origin, scale, paint.boxes);
  link_override_boxes(overrides, paint.link_pieces, scale, paint.boxes);
  const std::vector<StrikeSpan> strikes =
      cut ? ellipsis_remap_ranges(cut_a, cut_b, text.strike_spans) : text.strike_spans;
  const size_t under = paint.boxes.size();
  // Words still revealing need each glyph's byte offset; boxes fade with
  // the word their span starts at.
  const std::optional<RevealFade> reveal = node_reveal_fade(runtime, node);
  const auto box_opacity = [&](const DecorationBox& b) {
    return reveal ? opacity * reveal_alpha(*reveal, b.first_byte) : opacity;
  };
  paint_strikethrough(layout, runs, strikes, scale, text.color, origin, paint.boxes);
  for (size_t i = 0; i < under; ++i) {
    if (auto r = text_box_instance(paint.boxes[i], box_opacity(paint.boxes[i]), paint.encode_srgb,
                                   clip)) {
      paint.list.instances.push_back(*r);
    }
  }
  scale_text_records(records, unscaled, records.size(), origin, at.zoom);
  for (const InlineIcon& icon : paint.inline_icons) {
    // Rasterised at the size it is drawn.
    IconPaint p;
    const float x = origin[0] + (icon.x - origin[0]) * at.zoom;
    const float y = origin[1] + (icon.y - origin[1]) * at.zoom;
    const float side = float(icon.size) * at.zoom;
    p.box = {x, y, x + side, y + side};
    p.content = p.box;
    p.scale = at.zoom;
    p.scale_mode = c.scale_mode;
    p.unit_scale = c.unit_scale;
    p.quantised = &paint.scale_settle;
    p.color = linear_color(icon.color);
    p.opacity = opacity;
    p.encode_srgb = paint.encode_srgb;
    p.clip = clip;
    if (paint.atlas_samples) p.atlas_samples = &*paint.atlas_samples;
    if (auto record = icon_instance(ts, *icon.icon, p)) paint.list.instances.push_back(*record);
  }
  const size_t highlight = records.size();
  paint_selection_highlight(paint.list, node, index, selected, selection);
  scale_text_records(records, highlight, records.size(), origin, at.zoom);
  text_run_luminance_levels(ts.luminance_levels, colour, runs);
  paint.quads.clear();
  // Only lines near the clip are emitted: glyphs reach past their line's
  // box (tight line heights, accents, descenders), so a line just outside
  // may still show inside. The bounds are in layout pixels.
  const bool drawn = at.zoom > 0.0001f;
  const float reach = 2 / std::max(at.zoom, 0.0001f) + 2 * tallest_line(text) * scale;
  const float top = (clip.clip.y - origin[1]) / std::max(at.zoom, 0.0001f) - reach;
  const float bottom = (clip.clip.w - origin[1]) / std::max(at.zoom, 0.0001f) + reach;
  const bool tagged = reveal.has_value() || !overrides.empty();
  // A segment of a shared text shows its own glyphs of the source's line.
  // Selectable and edited text changes under the user's hands and is walked
  // afresh; other text replays the glyphs it prepared on earlier frames.
  // Glyphs come out at their raster scale and stretch the rest of the way.
  const bool segment = node.text_source && node.text_source->layout.same_as(node.text_layout);
  const float stretch = segment ? at.zoom : at.zoom / at.raster;
  if (drawn && segment)
    emit_segment_glyphs(ts, *node.text_source, text.segment_key, origin, paint.quads);
  else if (drawn && (text.selectable || node.edit))
    emit_layout_glyphs(ts, layout, origin, tagged, paint.quads, at.raster, top, bottom);
  else if (drawn)
    prepare_run_glyphs(ts, node.text_layout, origin, tagged, paint.quads, at.raster, top, bottom);
  const size_t first_glyph = records.size();
  const Vec4 plain = premultiplied_fill(colour, paint.encode_srgb, opacity);
  glyphs += paint.quads.size();
  for (const GlyphQuad& quad : paint.quads) {
    const float alpha = reveal ? reveal_alpha(*reveal, quad.tag) : 1.0f;
    if (!(alpha > 0)) continue;
    Vec4 fill =
        alpha == 1.0f ? plain : premultiplied_fill(colour, paint.encode_srgb, opacity * alpha);
    const uint32_t run = quad.style_index;
    if (run > 0 && run <= runs.size() && runs[run - 1].color) {
      fill = premultiplied_fill(linear_color(*runs[run - 1].color), paint.encode_srgb,
                                opacity * alpha);
    }
    if (!overrides.empty()) {
      if (const auto link = link_glyph_color(overrides, quad.tag))
        fill = premultiplied_fill(linear_color(*link), paint.encode_srgb, opacity * alpha);
    }
    // A colour glyph takes the alpha of the colour its text would have.
    if (auto record = text_glyph_instance(quad, paint.images, paint.color_glyph_pixels,
                                          ts.color_glyphs, fill, clip))
      paint.list.instances.push_back(*record);
  }
  scale_text_records(records, first_glyph, records.size(), origin, stretch);
  // Strikethrough bars cross the glyphs.
  const size_t strikes_at = records.size();
  for (size_t i = under; i < paint.boxes.size(); ++i) {
    if (auto r = text_box_instance(paint.boxes[i], box_opacity(paint.boxes[i]), paint.encode_srgb,
                                   clip)) {
      paint.list.instances.push_back(*r);
    }
  }
  scale_text_records(records, strikes_at, records.size(), origin, at.zoom);
}

void paint_placeholder_of(WindowRuntimeCore& runtime, uint32_t index,
                          const ContentPaintContext& c) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (!shows_placeholder(node)) return;
  PlaceholderPaint p;
  // The hint starts where the box's first line would: past a bullet, a
  // quote bar or a code margin, and wraps in what is left of the width.
  const std::vector<uint16_t>& kinds = node.text->line_kinds;
  const float inset =
      line_inset(kinds.empty() ? std::nullopt : std::optional<uint16_t>(kinds.front()),
                 node.text->style.font_size, runtime.window.device_scale, c.scale);
  p.origin = {c.content.x + inset, c.content.y};
  // Laid out at the text's own size, in the width that leaves unscaled.
  const TextScale at = text_scale(c.scale, c.scale_mode, c.unit_scale, &runtime.paint.scale_settle);
  if (!(at.zoom > 0.0001f)) return;
  p.width = std::max(c.content.z - c.content.x - inset, 1.0f) / at.zoom;
  p.scale = runtime.window.device_scale;
  p.zoom = at.zoom;
  p.raster_scale = at.raster;
  p.opacity = c.opacity;
  p.encode_srgb = runtime.paint.encode_srgb;
  p.clip = c.clip;
  paint_placeholder(runtime.paint.list, *runtime.text, runtime.paint.images,
                    runtime.paint.color_glyph_pixels, runtime.paint.quads, node, p);
}

bool track_active(const MotionWorld& world, NodeId id, PropId prop) {
  const auto slot = motion_find_track(world.store, id, prop);
  return slot && motion_track_active(world.store, *slot);
}

void paint_icon_of(WindowRuntimeCore& runtime, uint32_t index, const ContentPaintContext& c) {
  const RetainedNode& node = runtime.tree.nodes[index];
  const ElementExtras& extras = *node.appearance.extras;
  const MotionWorld& world = runtime.motion;
  IconPaint p;
  p.box = c.box;
  p.content = c.content;
  p.scale = c.scale;
  const Color tint = linear_color(extras.icon_tint);
  p.color = tinted(to_color(animated_color_or(world, node.node_id, prop::kContentColor,
                                              {tint.r, tint.g, tint.b, tint.a})),
                   node, c.tint_amount);
  p.opacity = c.opacity;
  p.encode_srgb = runtime.paint.encode_srgb;
  p.turn =
      prop_current_scalar(world.store, node.node_id, prop::kIconTurn).value_or(extras.icon_turn);
  // A spinning icon turns on top of its own angle.
  p.turn += c.spin_angle;
  p.clip = c.clip;
  p.scale_mode = c.scale_mode;
  p.unit_scale = c.unit_scale;
  p.quantised = &runtime.paint.scale_settle;
  if (runtime.paint.atlas_samples) p.atlas_samples = &*runtime.paint.atlas_samples;
  if (auto record = icon_instance(*runtime.text, *extras.icon->icon, p))
    runtime.paint.list.instances.push_back(*record);
}

}  // namespace

void paint_node_content(WindowRuntimeCore& runtime, uint32_t index,
                        const ContentPaintContext& context,
                        const std::vector<SelectedRange>& selected, uint64_t& glyphs) {
  if (index >= runtime.tree.nodes.size()) render_stop("content of a node outside the list");
  const RetainedNode& node = runtime.tree.nodes[index];
  PaintFrame& paint = runtime.paint;
  const ElementExtras* extras = node.appearance.extras ? &*node.appearance.extras : nullptr;
  const Vec4 rect{context.box.x, context.box.y, std::max(context.box.z - context.box.x, 0.0f),
                  std::max(context.box.w - context.box.y, 0.0f)};
  if (extras && extras->shape_content) {
    const VectorShape& shape = *extras->shape_content;
    ShapePlacement at =
        shape_content_placement(shape, rect, runtime.window.device_scale * context.scale);
    at.opacity = context.opacity;
    at.encode_srgb = paint.encode_srgb;
    at.clip = context.clip.clip;
    at.fade = context.clip.fade;
    at.corners = context.clip.corners;
    if (context.shape_progress < 1) {
      paint_vector_shape(paint.list, build_shape_path(shape, context.shape_progress), at);
    } else {
      paint_vector_shape(paint.list, shape, at);
    }
  }
  if (extras && extras->content) {
    ImagePaint at;
    at.rect = rect;
    at.radii = context.radii;
    at.opacity = context.opacity;
    at.placement.fit = extras->image_fit;
    at.placement.natural_size = extras->image_natural_size;
    at.placement.align_x = static_cast<uint8_t>(extras->image_align_x);
    at.placement.align_y = static_cast<uint8_t>(extras->image_align_y);
    // Snapping fades out within 1/32 of the resting scale.
    at.snap_weight =
        context.unit_scale ? 0.0f : std::clamp(1 - 32 * std::abs(context.scale - 1), 0.0f, 1.0f);
    // Watched while it is drawn, even before it holds pixels: its first
    // picture then wakes the window too.
    if (const Pixels* pixels = bound_pixels(*extras->content))
      pixels_watch_shown(paint.watched_pixels, *pixels);
    if (auto image = pixels_instance(paint.images, *extras->content, at)) {
      image->clip = context.clip.clip;
      image->fade = context.clip.words();
      paint.list.instances.push_back(*image);
    }
  }
  // An icon is all a node with one shows.
  if (extras && extras->icon && extras->icon->icon) {
    paint_icon_of(runtime, index, context);
    return;
  }
  const bool has_text = node.text && node.text_layout && !node.text_layout->lines.empty();
  if (!has_text && !shows_placeholder(node)) return;
  const float fade =
      runtime.moves.text_flights.empty() ? 1.0f : text_flight_fade(runtime, node.path);
  // The hint is no part of the text a flight carries away.
  if (fade >= 1) paint_placeholder_of(runtime, index, context);
  paint.text_ranges[index][0] = static_cast<uint32_t>(paint.list.instances.size());
  if (has_text && fade > 0) {
    ContentPaintContext faded = context;
    faded.opacity *= fade;
    paint_text(runtime, index, faded, selected, glyphs);
  }
  // A flight carrying the text away takes the caret with it.
  if (fade >= 1 && runtime.caret.record && runtime.caret.record->caret_path == node.path) {
    paint_caret(runtime, index,
                {text_origin(runtime, index, context), runtime.window.device_scale, context.opacity,
                 context.clip, context.scale});
  }
  paint.text_ranges[index][1] = static_cast<uint32_t>(paint.list.instances.size());
}

bool build_paint(WindowRuntimeCore& runtime) {
  PhaseTimer timer(CommitPhase::paint);
  PaintFrame& paint = runtime.paint;
  // The build rewrites what the cull mask is made of.
  paint.cull_mask.generation.reset();
  const NodeList& nodes = runtime.tree.nodes;
  scene_refresh(runtime.motion);
  const MotionWorld& world = runtime.motion;
  const float scale = runtime.window.device_scale;
  const size_t n = nodes.size();
  paint.list.clear();
  paint.painted_ids.clear();
  paint.detached.clear();
  for (const RetainedNode& node : nodes)
    if (node.appearance.extras && node.appearance.extras->detached)
      paint.detached.push_back(node.node_id);
  gather_text_shifts(runtime, paint.text_shifts);
  paint.hit_regions.clear();
  paint.link_regions.clear();
  if (paint.atlas_samples) paint.atlas_samples->clear();
  paint.turns.clear();
  paint.scopes.clear();
  paint.scale_settle = false;
  paint.video = false;
  pixels_watch_begin(paint.watched_pixels);
  paint.states.assign(n, NodePaintState{});
  // Before the frame's first glyph: atlas pages, prepared runs and colour
  // glyphs are trimmed, keeping what the cached layers and the flying texts
  // show.
  if (runtime.text) {
    text_caches_trim(*runtime.text, retained_glyph_pages(paint.layer_cache) |
                                        text_flight_glyph_pages(runtime.moves.text_flights));
    color_glyph_pixels_trim(paint.color_glyph_pixels);
  }
  prepare_cache_frame(runtime, paint.cache_frame);
  paint.cache_stats = {};
  paint.cache_keys.clear();
  ++paint.layer_cache.frame;
  CacheWalk cache_walk;
  paint.painted.assign(n, 0);
  paint.on_screen.assign(n, 0);
  paint.painted_generation = runtime.tree.tree_generation;
  paint.rects.assign(n, Vec4{});
  paint.text_ranges.assign(n, {0, 0});
  snap_frame_begin(
      paint.snap,
      {runtime.window.viewport_size[0] * scale, runtime.window.viewport_size[1] * scale},
      runtime.frame.frame_clock);
  uint64_t signature = 0xcbf29ce484222325ull;
  // The walk hands each node its parent's state: the presence worked out
  // for every node beforehand is taken back up as the node is reached.
  const bool presence_pass = presence_pre_pass(runtime, paint.states);
  const std::optional<uint32_t> ring_target = focus_ring_target(runtime);
  int backdrops = 0;
  uint64_t glyphs = 0;

  for (size_t k = 0; k < n; ++k) {
    const uint32_t index =
        runtime.tree.paint_order.empty() ? static_cast<uint32_t>(k) : runtime.tree.paint_order[k];
    if (index >= n) render_stop("paint order names a node outside the list");
    const RetainedNode& node = nodes[index];
    // An escaping node paints above every layer it sits in, none of which
    // holds it; so does a detached one, which keeps the clip it inherits.
    const bool detached = !paint.detached.empty() &&
                          std::ranges::find(paint.detached, node.node_id) != paint.detached.end();
    const bool escapes = node.escape != 0 && !detached;
    while (!paint.scopes.empty() &&
           (escapes || detached || !is_ancestor(nodes, paint.scopes.back().node, index))) {
      close_scope(paint, cache_walk);
    }
    if (node.taken) continue;
    NodePaintState state = node.parent ? paint.states[*node.parent] : NodePaintState{};
    // Drawn where the motion scene shows it: moving, entering or leaving. A
    // node the scene does not show yet draws nothing, not even the layers
    // it would escape into.
    std::optional<PaintMotion> motion =
        node_paint_motion(world, node.node_id, node.window_rect, scale,
                          anchor_zoom(runtime, index, state.zoom), node_element_scale(world, node));
    if (!motion) continue;
    if (escapes) {
      // It keeps its place, but none of its ancestors' clips or opacity.
      const NodePaintState fresh;
      state.opacity = fresh.opacity;
      state.clip = fresh.clip;
      state.rounded = fresh.rounded;
      state.fade = fresh.fade;
      state.fade_rect = fresh.fade_rect;
      state.reach = fresh.reach;
      reopen_ancestor_turns(paint, nodes, index);
    }
    // Placed beside its target where the target shows: the viewports it
    // lies in do not scroll it again.
    if (node.rare && node.rare->anchor && anchor_placed(runtime, index)) state.scroll = {};
    // Inside an elided cache layer only what is not paint is produced: the
    // node's place, state, hit and link regions.
    bool emit = !cache_walk.eliding();
    // An anchored node follows its target where the target is drawn.
    if (const auto shift =
            anchor_paint_shift(runtime, index, {motion->rect.x / scale, motion->rect.y / scale});
        shift[0] != 0 || shift[1] != 0) {
      motion->rect.x += shift[0] * scale;
      motion->rect.y += shift[1] * scale;
      motion->zoom.shift[0] += shift[0];
      motion->zoom.shift[1] += shift[1];
    }
    const SnapRecord parent_snap = state.snap;
    state.own_shift = {};
    if (node.rare && node.rare->sticky_edge != 255) {
      // A stuck node and its subtree paint where it sticks.
      const std::array<float, 2> shift = sticky_shift(runtime, index);
      state.own_shift = {shift[0] * scale, shift[1] * scale};
    }
    // A row of a moving virtual stack paints at its animated place, cut to
    // the extent it shows.
    const std::optional<RowPlace> row_place = row_paint_place(runtime, index);
    if (row_place) state.own_shift[1] += row_place->shift * scale;
    state.scroll[0] -= state.own_shift[0];
    state.scroll[1] -= state.own_shift[1];
    const float shown = motion->opacity * node_extra_opacity(world, node);
    const float own =
        runtime.moves.loops.empty() ? shown : shown * loop_opacity_factor(runtime, node.node_id);
    state.zoom = motion->zoom;
    state.scaling = state.scaling || track_active(world, node.node_id, prop::kScale) ||
                    track_active(world, node.node_id, prop::kElementScale);
    if (presence_pass) {
      state.presence = paint.states[index].presence;
      state.presence_in_flight = paint.states[index].presence_in_flight;
    }
    state.presence_scaling = state.presence_scaling ||
                             (presence_pass ? state.presence_in_flight
                                            : track_active(world, node.node_id, prop::kPresence));
    // Scrolled content paints where its viewports moved it; the motion scene
    // knows only layout places.
    motion->rect.x -= state.scroll[0];
    motion->rect.y -= state.scroll[1];
    motion->layout.x -= state.scroll[0];
    motion->layout.y -= state.scroll[1];

    // Geometry: onto whole pixels, less so while the node moves.
    SnapRecord snap;
    const SnapEdges e = snap_paint_rect(
        paint.snap, node.node_id, *motion, runtime.moves.motion_off != 0,
        parent_snap.present ? &parent_snap : nullptr, &snap, {-state.scroll[0], -state.scroll[1]});
    state.snap = snap;

    const Appearance& a = node.appearance;
    NodeBox box;
    box.rect = {e.left, e.top, e.right - e.left, e.bottom - e.top};
    box.zoom = motion->zoom.scale;
    if (row_place) state.clip.w = std::min(state.clip.w, box.rect.y + row_place->extent * scale);
    const float radius_scale = scale * box.zoom;
    box.radii = {motion->radius[0] * radius_scale, motion->radius[1] * radius_scale,
                 motion->radius[2] * radius_scale, motion->radius[3] * radius_scale};
    box.fill = to_color(focus_fill_over(
        runtime, node,
        hover_fills_over(world, node.node_id, a,
                         animated_color_or(world, node.node_id, prop::kFillColor,
                                           {srgb_decode(a.fill.r), srgb_decode(a.fill.g),
                                            srgb_decode(a.fill.b), a.fill.a}))));
    box.border = animated_linear(world, node.node_id, prop::kBorderColor, a.border_color);
    box.border_bottom = animated_linear(
        world, node.node_id, prop::kBorderBottomColor,
        a.extras && a.extras->border_override ? *a.extras->border_override : a.border_color);
    box.border_width = a.border_width * node.scale * scale * box.zoom;
    box.has_text = node.text && node.text_layout && !node.text_layout->lines.empty();
    const ElementExtras* extras = a.extras ? &*a.extras : nullptr;
    if (extras) {
      box.shadows = &extras->shadows;
      for (const BoxShadow& s : extras->shadows) box.visible_shadows += s.color.a > 0;
      if (extras->dash) {
        const float pixels = node.scale * scale * box.zoom;
        box.dash = std::array{extras->dash_length * pixels, extras->gap_length * pixels};
      }
    }

    // A subtree whose parts overlap is composed first, then faded as one:
    // every record the node draws counts (a dashed ring is one apart from
    // its background).
    const bool own_ring = box.dash && box.shows_background() && box.shows_border();
    int things = int{box.shows_background() || box.shows_border()} + int{own_ring} +
                 int{box.has_text} + box.visible_shadows;
    if (extras) {
      things += int{extras->gradient.has_value()} + int{extras->stroke.has_value()} +
                int{extras->icon.has_value()} + int{extras->content.has_value()} +
                int{static_cast<bool>(extras->shape_content)} + int{extras->video != nullptr} +
                int{extras->effect_slot.has_value()};
    }
    // Children follow at once in paint order (leaving ones too).
    if (k + 1 < n) {
      const uint32_t next = runtime.tree.paint_order.empty() ? static_cast<uint32_t>(k + 1)
                                                             : runtime.tree.paint_order[k + 1];
      if (next < n && nodes[next].parent == index) things += 2;
    }
    const float blur = std::max(motion->blur, 0.0f);  // points
    const float alpha = std::clamp(state.opacity * own, 0.0f, 1.0f);
    ClipInput clip = clip_of(state);
    // A turned node and its subtree are drawn upright into a layer that the
    // compositor turns; inside, clips start over in the turned frame.
    if (turn_angle_applies(motion->rotation)) {
      const TurnState turn =
          apply_turn_rotation(paint.turns, state.turn_index, true,
                              {box.rect, motion->pivot, state.clip}, motion->rotation);
      state.turn_index = turn.turn_index;
      if (emit) {
        open_turned_layer(paint.list, paint.scopes, index, box.rect, motion->rotation,
                          motion->pivot, clip, state.rounded);
      } else {
        clip = ClipInput{};
      }
      state.clip = clip.clip;
      state.rounded.reset();
      state.fade = clip.fade;
      state.fade_rect = clip.fade_rect;
    }
    // A static subtree that asks for it paints into a layer kept across
    // frames, or not at all while the kept picture holds.
    if (emit && !cache_walk.pending && node.cache_root && paint.cache_frame.any &&
        !paint.cache_frame.nodes.changing[index]) {
      open_cache_layer(paint, cache_walk, index, node.node_id, box.rect, box.zoom, clip);
      emit = !cache_walk.eliding();
    }
    // Frosted glass: what the list holds so far shows through blurred. Each
    // costs a copy of the target and its blur levels, so a frame has few.
    // Its shadows leave the glass clear: a shadow seen through it would
    // darken what it shows.
    std::optional<float> glass_corner;
    if (emit && extras && extras->backdrop_blur > 0 && alpha > 0.001f &&
        backdrops < kMaxBackdrops) {
      glass_corner = push_backdrop_record(paint.list, box.rect, box.radii, false, clip,
                                          state.rounded, extras->backdrop_blur, scale, alpha);
      ++backdrops;
    }
    const Vec4 node_clip = state.clip;  // a layer scope below resets `clip`
    float record_opacity = alpha;
    // Light added to light: the node's records and its subtree are summed
    // in the group before it is laid over the rest.
    const bool additive = extras && extras->additive_blend;
    if ((things >= 2 && alpha < 1) || blur > 0 || additive) {
      if (emit) {
        Instance scope = Instance::layer_composite(box.rect, alpha, additive,
                                                   std::clamp(blur * scale, 0.0f, kMaxLayerBlur));
        scope.clip = clip.clip;
        scope.fade = clip.words();
        paint.scopes.push_back({index, paint.list.instances.size(), paint.list.surfaces.size()});
        paint.list.instances.push_back(scope);
      }
      clip = ClipInput{};
      state.clip = kUnboundedClip;
      state.rounded.reset();
      state.fade = {};
      state.fade_rect = kUnboundedClip;
      record_opacity = 1;
    }
    state.opacity = record_opacity;
    // A video inside a cached subtree stepped before the walk.
    const CacheFrame::VideoStep* video_step = extras && extras->video && paint.cache_frame.any
                                                  ? cached_video_step(paint.cache_frame, index)
                                                  : nullptr;

    if (emit) {
      ShadowContext shadow{
          box.rect,          box.radii, node.scale * scale, node.scale * scale, record_opacity,
          paint.encode_srgb, clip,      box.fill.a >= 1,    glass_corner};
      const auto shadows = [&](bool inset) {
        if (!box.shadows) return;
        for (std::size_t k = 0; k < box.shadows->size(); ++k) {
          const BoxShadow s = animated_shadow(world, node.node_id, k, (*box.shadows)[k]);
          if (!(s.color.a > 0) || s.inset != inset) continue;
          inset ? push_inset_shadow(paint.list, s, shadow) : push_box_shadow(paint.list, s, shadow);
        }
      };
      shadows(false);
      paint_box(paint, box, record_opacity, clip);
      // An opaque background without a ring is all that lies under the
      // gradient.
      const std::optional<Vec4> under =
          box.fill.a >= 1 && !box.shows_border()
              ? std::optional<Vec4>(premultiplied_fill(box.fill, paint.encode_srgb, record_opacity))
              : std::nullopt;
      const BoxFillContext fills{box.rect,       box.radii,         node.scale * scale * box.zoom,
                                 record_opacity, paint.encode_srgb, clip,
                                 under};
      if (extras && extras->gradient)
        paint_gradient(paint.list, animated_gradient(world, node.node_id, *extras->gradient),
                       fills);
      if (extras && extras->video) {
        const VideoPaint at{box.rect,
                            box.radii,
                            clip,
                            record_opacity,
                            runtime.frame.frame_clock,
                            true,
                            runtime.live.window.waker,
                            video_step ? &video_step->step : nullptr};
        if (paint_video(paint.list, extras->video, at, signature)) paint.video = true;
      }
      shadows(true);
      if (extras && extras->effect_slot && record_opacity > 0.001f) {
        const EffectSlot& e = *extras->effect_slot;
        push_effect_slot(
            paint.list,
            {e.radius, {e.data[0], e.data[1], e.data[2], e.data[3]}, e.reads_backdrop, e.word},
            box.rect, box.radii, clip, scale, record_opacity);
      }
      if (extras && extras->stroke)
        paint_stroke(paint.list, animated_stroke(world, node.node_id, *extras->stroke), fills);
      if (const auto ring = node_ring_style(runtime, index, ring_target)) {
        if (auto record =
                focus_ring_instance(box.rect, box.radii, *ring, scale, record_opacity,
                                    paint.encode_srgb, clip.clip, clip.fade, clip.corners)) {
          paint.list.instances.push_back(*record);
        }
      }
    }
    if (video_step && video_step->step) {
      note_cached_video(cache_walk, extras->video.get(), *video_step->step);
      // Left out with its layer, it still plays on and still tells the
      // signature which picture the layer holds.
      if (!emit) {
        signature = surface_frame_hash(signature, extras->video.get(), video_step->step->changes);
        if (video_step->step->needs_frame) paint.video = true;
      }
    }
    paint.link_pieces.clear();
    const float text_pixels = scale * box.zoom;
    const std::array<float, 2> text_at{box.rect.x + node.insets[0] * text_pixels,
                                       box.rect.y + node.insets[1] * text_pixels};
    if (box.has_text && !node.text->links.empty() && !node.text->secure)
      link_pieces(node, text_at, paint.link_pieces);
    if (emit) {
      ContentPaintContext content;
      content.box = {box.rect.x, box.rect.y, box.rect.x + box.rect.z, box.rect.y + box.rect.w};
      content.content = {text_at[0], text_at[1], content.box.z - node.insets[2] * text_pixels,
                         content.box.w - node.insets[3] * text_pixels};
      content.radii = box.radii;
      content.scale = box.zoom;
      content.opacity = record_opacity;
      if (!runtime.moves.loops.empty()) content.spin_angle = loop_spin_angle(runtime, node.node_id);
      if (extras) {
        content.shape_progress = extras->shape_progress;
        if (extras->tint) content.tint_amount = extras->tint->amount;
      }
      if (box.zoom != 1) {
        content.scale_mode =
            state.scaling ? IconRasterScale::quarter_octaves : IconRasterScale::exact;
        content.unit_scale = state.presence_scaling && !state.scaling;
      }
      content.clip = clip;
      paint_node_content(runtime, index, content, paint.selected, glyphs);
    } else if (box.has_text || shows_placeholder(node)) {
      const auto at = static_cast<uint32_t>(paint.list.instances.size());
      paint.text_ranges[index] = {at, at};
    }
    if (const Pixels* pixels = extras && extras->content ? bound_pixels(*extras->content) : nullptr)
      note_cached_picture(paint, cache_walk, *pixels);
    if (alpha > 0.001f && !node.inert && node_is_interactive(node) &&
        !is_in_exiting_subtree(runtime, index) && node_accepts_input(runtime, index)) {
      const std::array<float, 2> pivot =
          a.extras && a.extras->transform_origin
              ? std::array<float, 2>{a.extras->transform_origin->x, a.extras->transform_origin->y}
              : std::array<float, 2>{0.5f, 0.5f};
      if (auto r = hit_rect(box.rect, node_clip, scale, node.scale, pivot)) {
        paint.hit_regions.push_back({*r, node.node_id, node_handler_bits(node)});
      }
      // The links are where their text is drawn, zoomed about its origin.
      zoom_link_pieces(paint.link_pieces, text_at, box.zoom);
      for (const LinkPiece& piece : paint.link_pieces) {
        const Vec4 rect{piece.rect.x, piece.rect.y, piece.rect.z - piece.rect.x,
                        piece.rect.w - piece.rect.y};
        if (auto r = hit_rect(rect, node_clip, scale))
          paint.link_regions.push_back({node.node_id, piece.link, *r});
      }
    }

    state.seen_opacity = std::clamp(state.seen_opacity * own, 0.0f, 1.0f);
    paint.on_screen[index] = reaches_window(runtime, box.rect, node_clip, state) ? 1 : 0;
    if (node.rare_or_empty().scroll_mode != ScrollMode::none) {
      enter_node_clip(paint.list, paint.scopes, index,
                      {box.rect.x, box.rect.y, box.rect.x + box.rect.z, box.rect.y + box.rect.w},
                      box.radii, emit, state);
    }
    scroll_viewport_paint_state(runtime, index, box.rect, state);
    // Inside a turned layer clips are in the turned frame: its subtree
    // counts as shown.
    state.reach = state.turn_index != 0 ? kUnboundedClip : clip_overlap(state.reach, state.clip);
    paint.states[index] = state;
    paint.painted[index] = 1;
    paint.rects[index] = box.rect;
    paint.painted_ids.push_back(node.node_id);
    // What the node painted moves with its spring node.
    if (paint.gpu_springs) paint.list.spring_ids.resize(paint.list.instances.size(), index + 1);
    signature = mix(signature, node.node_id);
  }
  while (!paint.scopes.empty()) close_scope(paint, cache_walk);
  paint.glyphs = glyphs;
  forget_unused_layers(paint);
  cache_layer_note_key(paint.layer_cache, runtime.focus.focused_path);
  paint_input_help(runtime);
  // Other nodes painted, or a video showed another picture: one more frame
  // lets what follows from it show.
  if (signature != paint.signature) {
    paint.signature = signature;
    paint.video = true;
  }
  atlas_trim(runtime.paint.images);
  pixels_watch_end(paint.watched_pixels);
  pad_spring_ids(paint);
  return paint.snap.redraw;
}

std::array<float, 4> window_clear_color(const WindowRuntimeCore& runtime) {
  if (runtime.window.transparent_background) return {0, 0, 0, 0};
  if (runtime.tree.nodes.empty()) return {0, 0, 0, 1};
  const RetainedNode& root = runtime.tree.nodes[0];
  const Color& f = root.appearance.fill;
  const Rgba c = animated_color_or(runtime.motion, root.node_id, prop::kFillColor,
                                   {srgb_decode(f.r), srgb_decode(f.g), srgb_decode(f.b), f.a});
  if (runtime.paint.encode_srgb)
    return {srgb_encode(c[0]), srgb_encode(c[1]), srgb_encode(c[2]), 1};
  return {c[0], c[1], c[2], 1};
}

}  // namespace oskel
