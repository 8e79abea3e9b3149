// What the gate records of one frame, read from the runtime after the paint
// build: where each element was really drawn (moved by motion, cut by every
// enclosing clip), the motion states that make a change intended, the paint
// values it was drawn with, and the text glyphs the raster may shrink to
// their ink.
#include <algorithm>
#include <bit>
#include <cmath>

#include "oskel-motion/props.h"
#include "oskel-runtime/hover_fills.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-tooling/gate_run.h"
#include "oskel-tooling/trace_elements.h"

namespace oskel {

namespace {

using Edges = std::array<float, 4>;  // x0, y0, x1, y1 in points

constexpr Edges kUnclipped{-INFINITY, -INFINITY, INFINITY, INFINITY};

Rgba rgba(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}

Edges intersect(const Edges& a, const Edges& b) {
  return {std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]), std::min(a[3], b[3])};
}

// x, y, width, height of the part of `r` inside `clip`; an empty part keeps
// its position and has no size.
Rect4 clipped(const Rect4& r, const Edges& clip) {
  const Edges e = intersect({r[0], r[1], r[0] + r[2], r[1] + r[3]}, clip);
  return {e[0], e[1], std::max(e[2] - e[0], 0.0f), std::max(e[3] - e[1], 0.0f)};
}

bool track_active(const MotionWorld& world, NodeId id, PropId prop) {
  const auto slot = motion_find_track(world.store, id, prop);
  return slot && motion_track_active(world.store, *slot);
}

// The motion bytes of a node. motion_a: it is entering, its presence still
// animating in. motion_b: its frame is animating (it grows, shrinks or glides
// to a new layout place). motion_c: it travels from where it was drawn
// before. motion_d: the window runs with motion off, so every change is an
// intended cut. motion_mask: bit 0 a reveal mask wipes it in or out, bit 1
// it is being dragged out of the window.
void motion_states(const WindowRuntimeCore& runtime, const RetainedNode& node, NodeSnapshot& s) {
  const MotionWorld& world = runtime.motion;
  const NodeId id = node.node_id;
  if (const auto index = scene_node_index(world, id)) {
    const SceneNode& scene = world.scene.nodes[*index];
    bool live = false;
    scene_presence_value(world, *index, &live);
    s.motion_a = scene.phase == kEntering && live ? 1 : 0;
    s.motion_c = scene.travelling || track_active(world, id, prop::kTravel) ||
                         track_active(world, id, prop::kOffset)
                     ? 1
                     : 0;
    if (scene.composed && (scene.composed->flags & kFlagMasked)) s.motion_mask |= 1;
  }
  s.motion_b = track_active(world, id, prop::kFrame) ? 1 : 0;
  if (runtime.pointer.active_drag_out && runtime.pointer.active_drag_out->key == node.path)
    s.motion_mask |= 2;
  s.motion_d = runtime.window.reduce_motion || runtime.moves.motion_off ? 1 : 0;
}

// The fill as painted: the animated background under the hover, press and
// focus fills, in linear light.
Rgba painted_fill(const WindowRuntimeCore& runtime, const RetainedNode& node) {
  const Color base = linear_color(node.appearance.fill);
  return focus_fill_over(runtime, node,
                         hover_fills_over(runtime.motion, node.node_id, node.appearance,
                                          animated_color_or(runtime.motion, node.node_id,
                                                            prop::kFillColor, rgba(base))));
}

constexpr std::uint16_t bit(PaintProperty property) {
  return static_cast<std::uint16_t>(1u << static_cast<unsigned>(property));
}

constexpr std::uint16_t kBoxRows = bit(PaintProperty::fill) | bit(PaintProperty::border) |
                                   bit(PaintProperty::shadow) | bit(PaintProperty::gradient) |
                                   bit(PaintProperty::outline) | bit(PaintProperty::radius) |
                                   bit(PaintProperty::shadow_blur);
constexpr std::uint16_t kMaskedRows = kBoxRows | bit(PaintProperty::blur);

// A text paints its glyphs, not a box, unless it is given a fill or a
// border of its own; every other element paints its box.
bool paints_box(const TraceElement& e, const Appearance& look) {
  return e.role != "text" || look.fill.a > 0 || (look.border_width > 0 && look.border_color.a > 0);
}

EffectMatch effect_match(const Appearance& look) {
  if (!look.extras || !look.extras->effect_slot) return EffectMatch::none;
  return *look.extras->effect_slot == EffectSlot{} ? EffectMatch::matches : EffectMatch::differs;
}

PaintSnapshot paint_of(const WindowRuntimeCore& runtime, const TraceElement& e,
                       const RetainedNode& node, const Rgba& fill, std::uint32_t z_order) {
  PaintSnapshot paint;
  GatePaint& p = paint.paint;
  p.fill = fill;
  // The hover and press fills lie over the background by these levels: a
  // fill that changes with them is the hover, not a snap.
  p.fill_weights = {std::clamp(e.hover, 0.0f, 1.0f), std::clamp(e.press, 0.0f, 1.0f)};
  if (e.color)
    p.text_color =
        animated_color_or(runtime.motion, node.node_id, prop::kContentColor, rgba(*e.color));
  p.blur = e.blur;
  const Appearance& look = node.appearance;
  p.border = rgba(linear_color(look.border_color));
  p.border_width = look.border_width;
  p.radius = look.shape[0];
  if (look.extras) p.backdrop_blur = look.extras->backdrop_blur;
  p.z_order = z_order;
  p.held = painted_held_bits(painted_property_mask(paints_box(e, look), effect_match(look)));
  return paint;
}

// Per node index, its place in this frame's paint order.
std::vector<std::uint32_t> paint_ranks(const WindowRuntimeCore& runtime) {
  std::vector<std::uint32_t> rank(runtime.tree.nodes.size());
  for (std::uint32_t k = 0; k < rank.size(); ++k) rank[k] = k;
  if (runtime.tree.paint_order.size() == rank.size())
    for (std::uint32_t k = 0; k < rank.size(); ++k)
      if (runtime.tree.paint_order[k] < rank.size()) rank[runtime.tree.paint_order[k]] = k;
  return rank;
}

// The help bubble is drawn by the runtime after its walk, over everything,
// and shows at once by design: no element explains its pixels, so the
// region check is told to leave it out. It is the last box of the build's
// list, followed only by the glyphs of its text.
std::optional<Rect4> help_bubble(const WindowRuntimeCore& runtime, float scale) {
  if (!runtime.input_help.shown) return std::nullopt;
  const auto& list = runtime.paint.list.instances;
  for (std::size_t k = list.size(); k-- > 0;) {
    const auto kind = list[k].kind();
    if (kind == InstanceKind::glyph) continue;
    if (kind != InstanceKind::rounded_rect) return std::nullopt;
    const Vec4& r = list[k].rect;
    return Rect4{r.x / scale, r.y / scale, r.z / scale, r.w / scale};
  }
  return std::nullopt;
}

}  // namespace

std::uint16_t painted_property_mask(bool box, EffectMatch effect) {
  const bool blur = effect == EffectMatch::none ? box : effect == EffectMatch::matches;
  const std::uint16_t blur_row = blur ? bit(PaintProperty::blur) : 0;
  return box ? kBoxRows | blur_row : blur_row;
}

std::uint16_t painted_held_bits(std::uint16_t mask) {
  return kMaskedRows & static_cast<std::uint16_t>(~mask);
}

GateFrameInput gate_frame_input(const WindowRuntimeCore& runtime) {
  GateFrameInput input;
  const std::vector<TraceElement> elements = collect_trace_elements(runtime);
  const PaintFrame& paint = runtime.paint;
  const float scale = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  const std::size_t nodes = runtime.tree.nodes.size();
  // The paint build ran over this tree: its per-node records are the truth
  // about where and whether each node was drawn.
  const bool painted_tree =
      paint.painted.size() == nodes && paint.rects.size() == nodes && paint.states.size() == nodes;
  const std::vector<std::uint32_t> rank = paint_ranks(runtime);
  input.snapshots.reserve(elements.size());
  std::vector<float> opacity(elements.size(), 1);
  // Per entry, the clip its children are drawn inside: its own clip within
  // every ancestor's (a layer scope hands its children a fresh clip and
  // keeps the old one itself, so the chain is followed here).
  std::vector<Edges> child_clip(elements.size(), kUnclipped);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const TraceElement& e = elements[i];
    const std::uint32_t index = *e.node_index;
    const RetainedNode& node = runtime.tree.nodes[index];
    const Edges clip = e.parent ? child_clip[*e.parent] : kUnclipped;
    // What the user sees fades with every ancestor.
    opacity[i] = e.opacity * (e.parent ? opacity[*e.parent] : 1.0f);

    NodeSnapshot s;
    s.loop_phase = e.loop_phase;
    if (e.parent) s.parent = *e.parent;
    s.path = e.path;
    s.text = e.text ? e.text : e.label;
    s.role = e.role;
    s.rect = e.target;
    Rect4 drawn = e.rect;
    bool drawn_at_all = true;
    if (painted_tree) {
      // Scrolled content is laid out where its viewports moved it.
      if (node.parent && *node.parent < nodes) {
        const auto& scroll = paint.states[*node.parent].scroll;
        s.rect[0] -= scroll[0] / scale;
        s.rect[1] -= scroll[1] / scale;
      }
      drawn_at_all = paint.painted[index] != 0;
      if (drawn_at_all) {
        const Vec4& r = paint.rects[index];
        drawn = {r.x / scale, r.y / scale, r.z / scale, r.w / scale};
        const Vec4& own = paint.states[index].clip;
        child_clip[i] =
            intersect(clip, {own.x / scale, own.y / scale, own.z / scale, own.w / scale});
      } else {
        drawn = s.rect;
      }
    }
    s.visible_rect = clipped(drawn, clip);
    if (!drawn_at_all) s.visible_rect[2] = s.visible_rect[3] = 0;
    // Motion's share of the position, measured at the centre so that a node
    // scaling about its middle does not count as moving.
    s.translation = {drawn[0] + drawn[2] / 2 - (s.rect[0] + s.rect[2] / 2),
                     drawn[1] + drawn[3] / 2 - (s.rect[1] + s.rect[3] / 2)};
    const Rgba fill = painted_fill(runtime, node);
    s.fill = fill;
    s.opacity = opacity[i];
    s.scale = e.scale;
    s.focusable = e.focusable;
    s.exiting = e.exiting;
    motion_states(runtime, node, s);
    input.snapshots.push_back(std::move(s));
    if (drawn_at_all)
      input.paints.emplace(PaintKey{e.path, e.exiting},
                           paint_of(runtime, e, node, fill, rank[index]));
  }
  // Text glyphs sit in the atlas with a texel of padding around their ink;
  // icons fill their quads.
  for (const auto& [start, end] : paint.text_ranges) {
    for (std::uint32_t k = start; k < end && k < paint.list.instances.size(); ++k) {
      const Instance& glyph = paint.list.instances[k];
      if (glyph.kind() != InstanceKind::glyph) continue;
      input.glyphs.push_back(raster_glyph_key(glyph));
    }
  }
  input.masked = help_bubble(runtime, scale);
  return input;
}

}  // namespace oskel
