/*
 * Finds where a text's links lie, which of them are hovered, pressed or focused, and what those
 * paint instead of their usual look. Pieces from link_pieces are zoomed to their drawn place
 * before node_link_states tests the pointer against them, and the states then become overrides.
 * The overrides feed both link_override_boxes, which takes the unzoomed pieces since its boxes are
 * scaled later with the text, and link_glyph_color, asked per glyph. A link is known throughout by
 * its index in the text's full link list.
 */
#include "paint/link_paint.h"

#include <algorithm>
#include <cmath>

#include "commit/ellipsis_remap.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {
namespace {

constexpr float kMergeGap = 1.5f;  // pixels between pieces drawn as one box

// The link under a point (window points) among pieces in device pixels.
std::optional<uint32_t> link_at(const std::vector<LinkPiece>& pieces, std::array<float, 2> at,
                                float scale) {
  const float x = at[0] * scale, y = at[1] * scale;
  for (const LinkPiece& p : pieces) {
    // Right and bottom edges are excluded, so a point on the border of two touching pieces belongs
    // to one of them only.
    if (p.rect.x <= x && x < p.rect.z && p.rect.y <= y && y < p.rect.w) return p.link;
  }
  return std::nullopt;
}

// `over` with every unset paint taken from `under`.
LinkStyle fall_back(const LinkStyle& over, const std::optional<LinkStyle>& under) {
  if (!under) return over;
  LinkStyle out = over;
  if (!out.color) out.color = under->color;
  if (!out.background) out.background = under->background;
  // The thickness travels with the underline colour: a style that sets its own underline keeps its
  // own thickness as well.
  if (!out.underline) {
    out.underline = under->underline;
    out.underline_thickness = under->underline_thickness;
  }
  if (!out.outline) out.outline = under->outline;
  return out;
}

bool paints_nothing(const LinkStyle& s) {
  return !s.color && !s.background && !s.underline && !s.outline;
}

Color text_color_at(const ElementText& text, uint32_t offset) {
  // Runs without a colour are passed over, so a later run covering the same byte can still supply
  // one.
  for (const StyleRun& run : text.runs) {
    if (run.color && run.start <= offset && offset < run.end) return *run.color;
  }
  return text.color;
}

}  // namespace

void link_pieces(const RetainedNode& node, std::array<float, 2> origin,
                 std::vector<LinkPiece>& out) {
  out.clear();
  if (!node.text || !node.text_layout) return;
  std::vector<RangeRect> rects;
  const std::vector<TextSpan>& links = node.text->links;
  for (uint32_t i = 0; i < links.size(); ++i) {
    const auto [start, end] = shown_text_range(node, links[i].start, links[i].end);
    // A skipped link still uses up its index, so the pieces of later links keep matching the
    // text's list.
    if (start >= end) continue;
    rects.clear();
    layout_range_rects(*node.text_layout, start, end, rects);
    for (const RangeRect& r : rects) {
      const auto& lines = node.text_layout->lines;
      const float baseline = r.line < lines.size() ? lines[r.line].metrics.baseline : r.y1;
      out.push_back({i,
                     {r.x0 + origin[0], r.y0 + origin[1], r.x1 + origin[0], r.y1 + origin[1]},
                     baseline + origin[1]});
    }
  }
}

// With the origin at 100 and a zoom of 1.5, an edge at 110 moves to 115. Link indices stay as they
// are.
void zoom_link_pieces(std::vector<LinkPiece>& pieces, std::array<float, 2> origin, float zoom) {
  if (zoom == 1.0f) return;
  const auto x = [&](float v) { return origin[0] + (v - origin[0]) * zoom; };
  const auto y = [&](float v) { return origin[1] + (v - origin[1]) * zoom; };
  for (LinkPiece& p : pieces) {
    p.rect = {x(p.rect.x), y(p.rect.y), x(p.rect.z), y(p.rect.w)};
    p.baseline = y(p.baseline);
  }
}

LinkStates node_link_states(const WindowRuntimeCore& runtime, const RetainedNode& node,
                            const std::vector<LinkPiece>& pieces) {
  LinkStates states;
  // The keyboard's current link shows while focus rings do.
  const KeyState& k = runtime.keys;
  // Focus is settled before the pointer checks because the early return below must still report
  // it. The bounds check keeps an index beyond the text's links from being reported.
  if (k.link_focus && runtime.focus.focus_visible && runtime.focus.focused_path == node.path &&
      node.text && k.current_link < node.text->links.size())
    states.focused = k.current_link;
  if (pieces.empty() || !runtime.pointer.pointer_position ||
      runtime.pointer.hover_target != node.path)
    return states;
  const float scale = runtime.window.device_scale;
  states.hovered = link_at(pieces, *runtime.pointer.pointer_position, scale);
  const PointerState& p = runtime.pointer;
  // A press counts as held either through a left button capture on this node or through a text
  // press that began on it.
  const bool held = (p.capture && p.capture_pressed && p.capture->key == node.path &&
                     p.capture_button.kind == PointerButtonKind::left) ||
                    (p.text_press_active && p.text_press_key == node.path);
  // The hovered test comes first: with no link under the pointer or the press origin, two empty
  // results would compare equal and read as pressed. Dragging onto another link leaves that one
  // hovered but not pressed.
  states.pressed =
      states.hovered && held && link_at(pieces, p.press_origin, scale) == states.hovered;
  return states;
}

// A link gets at most one override, with pressed tried before hovered and hovered before focused.
// An empty state never equals an index, so links in no state are left out.
void link_paint_overrides(const ElementText& text, const LinkStates& states,
                          const std::optional<std::pair<uint64_t, uint64_t>>& cut,
                          std::vector<LinkPaintOverride>& out) {
  out.clear();
  for (uint32_t j = 0; j < text.links.size(); ++j) {
    const TextSpan& link = text.links[j];
    std::optional<LinkStyle> paints;
    if (states.hovered == j && states.pressed) {
      if (link.pressed || link.hover)
        paints = fall_back(link.pressed.value_or(LinkStyle{}), link.hover);
    } else if (states.hovered == j) {
      paints = link.hover;
    } else if (states.focused == j) {
      paints = fall_back(link.focus.value_or(LinkStyle{}), link.hover);
      // The colour is looked up with the link's offset in the full text, which is what the runs
      // use; the range is remapped for a cut text only afterwards.
      if (paints_nothing(*paints)) paints->outline = text_color_at(text, link.start);
    }
    if (!paints) continue;
    LinkPaintOverride o{*paints, j, link.start, link.end};
    // From here the range counts bytes of the shown text, as the glyph tags and the boxes' first
    // bytes do.
    if (cut) {
      std::tie(o.start, o.end) = ellipsis_remap_range(
          static_cast<uint32_t>(cut->first), static_cast<uint32_t>(cut->second), o.start, o.end);
    }
    if (o.start < o.end) out.push_back(std::move(o));
  }
}

// Boxes are appended, never cleared, because the caller's list already holds the pills and
// decorations that lie beneath them.
void link_override_boxes(const std::vector<LinkPaintOverride>& overrides,
                         const std::vector<LinkPiece>& pieces, float scale,
                         std::vector<DecorationBox>& out) {
  std::vector<LinkPiece> merged;
  for (const LinkPaintOverride& o : overrides) {
    const LinkStyle& s = o.paints;
    // An override with only a glyph colour needs no box; link_glyph_color applies it.
    if (!s.background && !s.underline && !s.outline) continue;
    merged.clear();
    for (const LinkPiece& p : pieces) {
      if (p.link != o.link) continue;
      if (!merged.empty()) {
        Vec4& last = merged.back().rect;
        const bool same_line = last.y == p.rect.y && last.w == p.rect.w;
        // A piece from 10 to 40 and one from 41 to 60 become a single box from 10 to 60, while a
        // start at 42 would open a new one. The second test does the same for a piece that lies to
        // the left of the last.
        if (same_line && p.rect.x - last.z <= kMergeGap && last.x - p.rect.z <= kMergeGap) {
          last.x = std::min(last.x, p.rect.x);
          last.z = std::max(last.z, p.rect.z);
          continue;
        }
      }
      merged.push_back(p);
    }
    for (const LinkPiece& piece : merged) {
      const Vec4& r = piece.rect;
      const float w = r.z - r.x, h = r.w - r.y;
      // Background, underline and outline are pushed in this order because later boxes are drawn
      // over earlier ones.
      if (s.background) {
        DecorationBox box;
        box.x = r.x;
        box.y = r.y;
        box.width = w;
        box.height = h;
        box.fill = *s.background;
        box.corner_radius = 2 * scale;
        // While words are still revealing, a box fades with the word at this byte, so all boxes of
        // one link fade together.
        box.first_byte = o.start;
        out.push_back(box);
      }
      if (s.underline) {
        // A thickness of 0.3 at scale 1 rounds to 0 and is raised to one pixel, so a thin
        // underline does not vanish.
        const float thick = std::max(std::round(s.underline_thickness * scale), 1.0f);
        DecorationBox bar;
        bar.x = r.x;
        bar.y = std::round(piece.baseline + 2 * scale);
        bar.width = w;
        bar.height = thick;
        bar.fill = *s.underline;
        bar.first_byte = o.start;
        out.push_back(bar);
      }
      if (s.outline) {
        DecorationBox ring;
        ring.has_border = true;
        ring.border_color = *s.outline;
        // The ring is one point wide but at least one pixel, and its clear fill leaves the
        // background box visible.
        ring.border_width = std::max(scale, 1.0f);
        ring.x = r.x;
        ring.y = r.y;
        ring.width = w;
        ring.height = h;
        ring.fill = {0, 0, 0, 0};
        ring.corner_radius = 2 * scale;
        ring.first_byte = o.start;
        out.push_back(ring);
      }
    }
  }
}

// `offset` must be in shown bytes, like the ranges. An override without a colour does not end the
// search.
std::optional<Color> link_glyph_color(const std::vector<LinkPaintOverride>& overrides,
                                      uint32_t offset) {
  for (const LinkPaintOverride& o : overrides) {
    if (o.paints.color && o.start <= offset && offset < o.end) return o.paints.color;
  }
  return std::nullopt;
}

}  // namespace oskel
