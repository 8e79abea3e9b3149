#include "input/fields/field_layout.h"

#include <algorithm>

#include "base/secret_string.h"
#include "commit/commit_text.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-text/cached_layout.h"
#include "oskel/edit_binding.h"

namespace oskel {

std::optional<TextLayout> focused_field_layout(WindowRuntimeCore& runtime) {
  const std::optional<uint32_t> index = focused_text_field(runtime);
  if (!index || !runtime.text) return std::nullopt;
  RetainedNode& node = runtime.tree.nodes[*index];
  if (!node.text) return std::nullopt;
  WindowRequests scratch;
  HandlerContext cx{&scratch, {}};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  EditStateSnapshot model = edit_state_snapshot(node.edit_binding->accessor(access));
  edit_normalize(model);
  std::string shown = edit_display_text(model);
  kiv::wipe_string(model.text);
  // Text the last commit already showed keeps its record, and with it the
  // key the commit laid it out under.
  if (node.text->text != shown) {
    set_element_display_text(element_text_make_mut(node.text), std::move(shown));
  } else {
    kiv::wipe_string(shown);
  }
  const ElementText& t = *node.text;
  const float scale = runtime.window.device_scale;
  TextLayoutRequest request = element_text_layout_request(t, scale, text_box_width(node));
  // A long text finds the pieces its commit shaped around the selection.
  const std::optional<PieceFocus> focus = text_piece_focus(node);
  request.focus = focus ? &*focus : nullptr;
  return cached_text_layout(*runtime.text, request);
}

// Lines follow each other in text order, so both the line that holds the
// offset and the first that reaches it are found by halving.
size_t FieldLayout::line_of(uint64_t offset) const {
  const auto& lines = m_layout.lines;
  if (lines.empty()) return 0;
  const auto after = std::upper_bound(lines.begin(), lines.end(), offset,
                                      [](uint64_t at, const Line& l) { return at < l.text_start; });
  if (after != lines.begin()) {
    const size_t l = size_t(after - lines.begin()) - 1;
    if (offset < line_end(l) + (l + 1 == lines.size() ? 1 : 0)) return l;
  }
  // Else the first line that ends at or after it, when it starts before.
  const auto reaching =
      std::lower_bound(lines.begin(), lines.end(), offset,
                       [](const Line& l, uint64_t at) { return l.text_end < at; });
  if (reaching != lines.end() && offset >= reaching->text_start)
    return size_t(reaching - lines.begin());
  return lines.size() - 1;
}

uint64_t FieldLayout::line_end(size_t line) const {
  const Line& l = m_layout.lines[line];
  uint64_t end = l.text_end;
  // A line that ends with a line feed ends before it: the caret stays on it.
  if (end > l.text_start && end <= m_text.size() && m_text[end - 1] == '\n') --end;
  return end;
}

float FieldLayout::x_of(size_t line, uint64_t offset) const {
  const Line& l = m_layout.lines[line];
  float x = l.metrics.offset + l.metrics.align_offset;
  for (uint32_t a = l.atom_start; a < l.atom_end && a < m_layout.atoms.size(); ++a) {
    if (m_layout.atoms[a].text_start >= offset) break;
    x += m_layout.atoms[a].advance;
  }
  return x;
}

uint64_t FieldLayout::offset_at(size_t line, float x) const {
  const Line& l = m_layout.lines[line];
  float at = l.metrics.offset + l.metrics.align_offset;
  const uint64_t end = line_end(line);
  for (uint32_t a = l.atom_start; a < l.atom_end && a < m_layout.atoms.size(); ++a) {
    const LayoutAtom& atom = m_layout.atoms[a];
    if (atom.text_start >= end) break;
    if (x < at + atom.advance / 2) return atom.text_start;
    at += atom.advance;
  }
  return end;
}

uint64_t FieldLayout::offset_at_point(float x, float y) const {
  const auto& lines = m_layout.lines;
  if (lines.empty()) return 0;
  const auto below = std::partition_point(lines.begin(), lines.end() - 1,
                                          [y](const Line& l) { return !(y < l.metrics.bottom); });
  return offset_at(size_t(below - lines.begin()), x);
}

FieldLayout::CaretSpot FieldLayout::caret_at(uint64_t offset) const {
  if (m_layout.lines.empty()) return {};
  const size_t line = line_of(offset);
  const LineMetrics& m = m_layout.lines[line].metrics;
  return {x_of(line, offset), m.top, m.bottom};
}

std::optional<uint64_t> FieldLayout::vertical_move(uint64_t offset, bool down) const {
  if (m_layout.lines.empty()) return std::nullopt;
  const size_t line = line_of(offset);
  // Up from the first line reaches the text's start; down from the last
  // line has nowhere to go, which the edit keys take as the text's end.
  if (!down && line == 0) return 0;
  if (down && line + 1 >= m_layout.lines.size()) return std::nullopt;
  return offset_at(down ? line + 1 : line - 1, x_of(line, offset));
}

std::pair<uint64_t, uint64_t> FieldLayout::visual_line(uint64_t offset) const {
  if (m_layout.lines.empty()) return {0, m_text.size()};
  const size_t line = line_of(offset);
  return {m_layout.lines[line].text_start, line_end(line)};
}

}  // namespace oskel
