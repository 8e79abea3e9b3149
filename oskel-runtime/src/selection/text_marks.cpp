/*
 * Works out where the links and named marks inside a text sit in the window. Byte ranges become
 * rectangles through range_pieces, which can yield several pieces for one range, and the other
 * functions join, cut or pick among them. Marks are found by name, optionally prefixed with keys
 * from the node's path, and links by their text. The node rectangle decides the frame:
 * find_mark_rect measures from window_rect, while script targets and part records use
 * node_shown_rect.
 */
#include "oskel-runtime/text_marks.h"

#include <algorithm>
#include <cmath>

#include "commit/element_path.h"
#include "commit/ellipsis_remap.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-text/decorations.h"
#include "paint/link_paint.h"
#include "selection/text_selection.h"

namespace oskel {
namespace {

// The window pieces of the shown byte range [start, end) of a node's text
// laid out in `rect`.
void range_pieces(const WindowRuntimeCore& runtime, uint32_t node, const MarkRect& rect,
                  uint32_t start, uint32_t end, float scale, std::vector<MarkRect>& out) {
  // Cleared before the early returns, so a caller reusing one buffer does not see the pieces of
  // its previous range.
  out.clear();
  const RetainedNode& n = runtime.tree.nodes.at(node);
  if (!n.text || !n.text_layout) return;
  const auto [from, to] = shown_text_range(n, start, end);
  if (from >= to) return;
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  const float left = rect[0] + n.insets[0] * scale;
  const float top = rect[1] + n.insets[1] * scale;
  std::vector<RangeRect> rects;
  layout_range_rects(*n.text_layout, from, to, rects);
  for (const RangeRect& r : rects) {
    // Layout rectangles are in device pixels, so they are divided by d before scaling. With a left
    // edge of 10, an inset of 4, scale 2 and d 2, a piece starting at 30 lands at 10 + 8 + 30 =
    // 48.
    out.push_back({left + r.x0 / d * scale, top + r.y0 / d * scale, left + r.x1 / d * scale,
                   top + r.y1 / d * scale});
  }
}

std::array<float, 2> centre(const MarkRect& r) {
  return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
}

// A NaN coordinate of the new rectangle keeps the old one.
void fold_into(MarkRect& into, const MarkRect& r) {
  if (!std::isnan(r[0])) into[0] = std::min(into[0], r[0]);
  if (!std::isnan(r[1])) into[1] = std::min(into[1], r[1]);
  if (!std::isnan(r[2])) into[2] = std::max(into[2], r[2]);
  if (!std::isnan(r[3])) into[3] = std::max(into[3], r[3]);
}

bool live(const WindowRuntimeCore& runtime, uint32_t i) {
  return !runtime.tree.nodes[i].taken && !is_in_exiting_subtree(runtime, i);
}

}  // namespace

// Accepts the bare name, or the name after a prefix of keys that must be the path's nearest keyed
// segments without a gap. For name "price" in path "app/list/#0/row/#1", the target
// "list/row/price" matches, but "app/row/price" fails because "list" stands between.
bool mark_name_matches(std::string_view target, std::string_view node_path, std::string_view name) {
  if (target == name) return true;
  if (target.size() <= name.size() || !target.ends_with(name) ||
      target[target.size() - name.size() - 1] != '/')
    return false;
  std::string_view prefix = target.substr(0, target.size() - name.size() - 1);
  std::string_view path = node_path;
  // Segment by segment from the end: the prefix's against the path's keyed ones.
  while (!prefix.empty()) {
    const size_t cut = prefix.rfind('/');
    const std::string_view want = cut == std::string_view::npos ? prefix : prefix.substr(cut + 1);
    prefix = cut == std::string_view::npos ? std::string_view{} : prefix.substr(0, cut);
    std::string_view have;
    // Empty segments and those starting with '#' are passed over, so a target need not spell them
    // out. Running out of path while a prefix segment is still wanted is a mismatch.
    do {
      if (path.empty()) return false;
      const size_t at = path.rfind('/');
      have = at == std::string_view::npos ? path : path.substr(at + 1);
      path = at == std::string_view::npos ? std::string_view{} : path.substr(0, at);
    } while (have.empty() || have.starts_with('#'));
    if (have != want) return false;
  }
  return true;
}

// A mark that wraps gives several entries with the same index, and one that shows nothing gives
// none, so the result cannot be indexed by mark; mark_bounds makes a list that can.
std::vector<std::pair<uint32_t, MarkRect>> mark_rects(const WindowRuntimeCore& runtime,
                                                      uint32_t node, const MarkRect& node_rect,
                                                      float scale) {
  std::vector<std::pair<uint32_t, MarkRect>> out;
  const RetainedNode& n = runtime.tree.nodes.at(node);
  if (!n.text) return out;
  std::vector<MarkRect> pieces;
  for (uint32_t i = 0; i < n.text->marks.size(); ++i) {
    range_pieces(runtime, node, node_rect, n.text->marks[i].start, n.text->marks[i].end, scale,
                 pieces);
    for (const MarkRect& r : pieces) out.emplace_back(i, r);
  }
  return out;
}

std::vector<std::optional<MarkRect>> mark_bounds(
    const ElementText& text, const std::vector<std::pair<uint32_t, MarkRect>>& pieces) {
  std::vector<std::optional<MarkRect>> out(text.marks.size());
  for (const auto& [index, r] : pieces) {
    if (index >= out.size()) continue;
    if (!out[index])
      out[index] = r;
    else
      fold_into(*out[index], r);
  }
  return out;
}

std::optional<std::pair<uint32_t, MarkRect>> find_mark_rect(
    const WindowRuntimeCore& runtime, std::string_view target,
    const std::optional<std::string>& scope, std::optional<std::span<const uint32_t>> nodes) {
  std::optional<uint32_t> first;
  std::optional<MarkRect> united;
  auto look = [&](uint32_t i) {
    const RetainedNode& n = runtime.tree.nodes.at(i);
    if (!n.text || n.text->marks.empty()) return;
    // The scope is tested against the parent's path, so the text node's own key does not satisfy
    // it. A node without a parent passes unfiltered.
    if (scope && n.parent && !key_path_has_segment(runtime.tree.nodes[*n.parent].path, *scope))
      return;
    std::vector<uint32_t> named;
    for (uint32_t m = 0; m < n.text->marks.size(); ++m) {
      const auto& name = n.text->marks[m].name;
      if (name && mark_name_matches(target, n.path, *name)) named.push_back(m);
    }
    if (named.empty()) return;
    for (const auto& [index, r] : mark_rects(runtime, i, n.window_rect, 1.0f)) {
      if (std::find(named.begin(), named.end(), index) == named.end()) continue;
      // The union spans the matching marks of all the nodes looked at: one name used in two nodes
      // gives a single rectangle around both, paired with the first node that contributed a piece.
      if (!united)
        united = r;
      else
        fold_into(*united, r);
      if (!first) first = i;
    }
  };
  if (nodes) {
    for (const uint32_t i : *nodes) look(i);
  } else {
    for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i)
      if (!runtime.tree.nodes[i].taken) look(i);
  }
  if (!first || !united) return std::nullopt;
  return std::pair{*first, *united};
}

std::optional<std::array<float, 2>> script_text_target(const WindowRuntimeCore& runtime,
                                                       std::string_view name) {
  const uint32_t count = static_cast<uint32_t>(runtime.tree.nodes.size());
  std::vector<MarkRect> pieces;
  // Links are tried across the whole tree before any mark, so a link in a late node wins over a
  // mark of the same name in an early one.
  for (uint32_t i = 0; i < count; ++i) {
    const RetainedNode& n = runtime.tree.nodes[i];
    if (!n.text || !live(runtime, i)) continue;
    for (const TextSpan& link : n.text->links) {
      if (link.text != name) continue;
      range_pieces(runtime, i, node_shown_rect(runtime, i), link.start, link.end, 1.0f, pieces);
      // The first piece's centre is used because the middle of a wrapped range's joined rectangle
      // can fall outside the text it covers.
      if (!pieces.empty()) return centre(pieces.front());
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    const RetainedNode& n = runtime.tree.nodes[i];
    if (!n.text || !live(runtime, i)) continue;
    for (const TextMark& mark : n.text->marks) {
      if (!mark.name || !mark_name_matches(name, n.path, *mark.name)) continue;
      range_pieces(runtime, i, node_shown_rect(runtime, i), mark.start, mark.end, 1.0f, pieces);
      if (!pieces.empty()) return centre(pieces.front());
    }
  }
  return std::nullopt;
}

std::vector<TextPartRecord> text_part_records(const WindowRuntimeCore& runtime, uint32_t node) {
  std::vector<TextPartRecord> out;
  const RetainedNode& n = runtime.tree.nodes.at(node);
  if (!n.text || (n.text->links.empty() && n.text->marks.empty())) return out;
  const MarkRect shown = node_shown_rect(runtime, node);
  MarkRect visible = shown;
  if (const auto clip = node_painted_clip(runtime, node)) {
    visible = {std::max(shown[0], (*clip)[0]), std::max(shown[1], (*clip)[1]),
               std::min(shown[2], (*clip)[2]), std::min(shown[3], (*clip)[3])};
  }
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  std::vector<MarkRect> pieces;
  std::vector<LinkPiece> link_pieces;
  std::vector<TextPartRecord> links;
  for (uint32_t j = 0; j < n.text->links.size(); ++j) {
    const TextSpan& link = n.text->links[j];
    range_pieces(runtime, node, shown, link.start, link.end, 1.0f, pieces);
    std::optional<MarkRect> united;
    for (const MarkRect& r : pieces) {
      // Pieces are recorded in device pixels before the visibility cut, so node_link_states
      // receives the hidden ones too.
      link_pieces.push_back({j, Vec4{r[0] * d, r[1] * d, r[2] * d, r[3] * d}, 0});
      const MarkRect cut{std::max(r[0], visible[0]), std::max(r[1], visible[1]),
                         std::min(r[2], visible[2]), std::min(r[3], visible[3])};
      // Keeps what overlaps the visible area: a piece from 90 to 130 against a right edge of 100
      // becomes 90 to 100, and against 80 it is dropped. The negated form also drops NaN
      // coordinates.
      if (!(cut[0] < cut[2] && cut[1] < cut[3])) continue;
      if (!united)
        united = cut;
      else
        fold_into(*united, cut);
    }
    if (!united) continue;
    std::optional<std::string> shown_text;
    if (link.label)
      shown_text = *link.label;
    else
      shown_text = node_text_between(*n.text, link.start, link.end);
    links.push_back({TextPartRecord::Kind::link, j, *united, std::move(shown_text)});
  }
  const LinkStates states = node_link_states(runtime, n, link_pieces);
  for (TextPartRecord& r : links) {
    r.hovered = states.hovered == r.index;
    r.pressed = r.hovered && states.pressed;
    r.focused = states.focused == r.index;
    out.push_back(std::move(r));
  }
  // Unlike links, marks are reported with their full bounds, not cut to the visible area, so a
  // mark scrolled out of view still gets a record.
  const std::vector<std::optional<MarkRect>> bounds =
      mark_bounds(*n.text, mark_rects(runtime, node, shown, 1.0f));
  for (uint32_t m = 0; m < n.text->marks.size(); ++m) {
    const TextMark& mark = n.text->marks[m];
    if (!mark.name || !bounds[m]) continue;
    out.push_back({TextPartRecord::Kind::mark, m, *bounds[m],
                   node_text_between(*n.text, mark.start, mark.end)});
  }
  return out;
}

}  // namespace oskel
