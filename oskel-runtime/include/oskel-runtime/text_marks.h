#pragma once
// Named marks of texts: byte ranges a reveal or a script names without the
// text being split into elements. Where each mark lies in the window, which
// marks a target names, and the place a script's name points at.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// left, top, right, bottom in window points.
using MarkRect = std::array<float, 4>;

// Whether `target` names the mark `name` of the text at `node_path`: the
// name alone, or "P/name" where P's segments, last first, are the path's
// last keyed segments ("#" segments of the path passed over). "row/intro"
// names "intro" under "list/row" and "list/row/#0", not "list/row/body".
bool mark_name_matches(std::string_view target, std::string_view node_path, std::string_view name);

// Every line piece of every mark of the node's text laid out in `node_rect`
// (mark index, rectangle), marks in order and pieces in line order; a cut
// text maps each mark onto what it shows. `scale` scales the pieces about
// the text's origin.
std::vector<std::pair<uint32_t, MarkRect>> mark_rects(const WindowRuntimeCore& runtime,
                                                      uint32_t node, const MarkRect& node_rect,
                                                      float scale);

// The pieces folded into one rectangle per mark of `text` (none for a mark
// with no piece).
std::vector<std::optional<MarkRect>> mark_bounds(
    const ElementText& text, const std::vector<std::pair<uint32_t, MarkRect>>& pieces);

// The union of the marks `target` names (laid-out window points, as a
// reveal measures), with the first text holding one, over the given nodes
// or every node; a text takes part when its parent's path has `scope` as a
// segment.
std::optional<std::pair<uint32_t, MarkRect>> find_mark_rect(
    const WindowRuntimeCore& runtime, std::string_view target,
    const std::optional<std::string>& scope, std::optional<std::span<const uint32_t>> nodes);

// Where a script's name points when it names no element: the first piece
// of the first link whose target it is, else of the first mark it names
// (its centre, window points as painted).
std::optional<std::array<float, 2>> script_text_target(const WindowRuntimeCore& runtime,
                                                       std::string_view name);

// A link or a named mark of a text as the tooling exports it: its place
// (the union of its pieces; a link's cut to what of the element shows), its
// text (none for a secure text) and, for a link, how the pointer and the
// keyboard hold it this frame.
struct TextPartRecord {
  enum class Kind : uint8_t { link, mark };
  Kind kind = Kind::link;
  uint32_t index = 0;  // in the text's links or marks
  MarkRect rect{};
  std::optional<std::string> text;
  bool hovered = false, pressed = false, focused = false;
};

// The node's links, then its named marks, that have a piece on show.
std::vector<TextPartRecord> text_part_records(const WindowRuntimeCore& runtime, uint32_t node);

}  // namespace oskel
