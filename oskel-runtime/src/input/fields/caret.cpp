#include "input/fields/caret.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "input/fields/field_layout.h"
#include "input/focus/field_focus.h"
#include "motion/row_motion.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel/edit_binding.h"
#include "scroll/sticky.h"
#include "selection/selection_geometry.h"

namespace oskel {

bool shows_caret(const WindowRuntimeCore& runtime, const RetainedNode& n) {
  if (n.edit && n.edit->focused) return true;
  return (n.edit || n.edit_binding) && runtime.focus.focused_path &&
         *runtime.focus.focused_path == n.path;
}

EditModel edit_of(const RetainedNode& n) {
  if (n.edit) return *n.edit;
  return edit_of(n.edit_binding->snapshot);
}

EditModel edit_of(const EditStateSnapshot& shown) {
  EditModel model;
  edit_record_change(model, 0, 0, shown.text.size());
  model.text = shown.text;
  model.anchor = shown.anchor;
  model.caret = shown.caret;
  model.composition = shown.composition;
  model.secure = shown.secure;
  model.revealed = shown.revealed;
  model.set_line_mode(shown.single_line  ? EditLineMode::single_line
                      : shown.multi_line ? EditLineMode::multi_line
                                         : EditLineMode::automatic);
  return model;
}

ShownSelection shown_selection(const RetainedNode& n) {
  const uint64_t shown_length = n.text ? n.text->text.size() : 0;
  ShownSelection out;
  auto from_model = [&](const EditModel& model) {
    const auto [start, end] = selection_byte_range(model);
    std::tie(out.start, out.end) = edit_display_range(model, start, end);
    out.caret = caret_display_offset(model, shown_length);
    out.composing = model.composition.has_value();
    out.secure = model.secure;
    out.single_line = model.line_mode_kind() == EditLineMode::single_line;
  };
  if (n.edit) {
    from_model(*n.edit);
    return out;
  }
  const EditStateSnapshot& s = n.edit_binding->snapshot;
  // A secret or a composition shows other bytes than the text: those go
  // through a model (short texts, typed by hand).
  if (s.secure || s.composition) {
    from_model(edit_of(n));
    return out;
  }
  const auto [start, end] = selection_byte_range(s);
  out.start = start;
  out.end = end;
  out.caret = std::min<uint64_t>(std::min<uint64_t>(s.caret, s.text.size()), shown_length);
  out.single_line = s.single_line;
  return out;
}

namespace {

// How far the virtual stacks around a node move it from its layout place
// while their rows unfold, fold or change places.
float row_motion_shift(const WindowRuntimeCore& runtime, const NodeList& nodes, uint32_t node) {
  if (&nodes != &runtime.tree.nodes || runtime.moves.row_motion.stacks.empty()) return 0;
  float shift = 0;
  for (std::optional<uint32_t> at = node; at; at = nodes[*at].parent) {
    if (const auto place = row_paint_place(runtime, *at)) shift += place->shift;
  }
  return shift;
}

// The shift from a node's layout place to where it shows in the window:
// scrolled, stuck or anchored, read from the list's own nodes, so that a
// list about to be installed answers as it will show.
std::array<float, 2> shown_shift(const WindowRuntimeCore& runtime, const NodeList& nodes,
                                 uint32_t node) {
  const std::array<float, 4> shown =
      sticky_node_rect(nodes, runtime.scroll.viewports, node, runtime.window.viewport_size[0],
                       runtime.window.viewport_size[1]);
  return {shown[0] - nodes[node].window_rect[0], shown[1] - nodes[node].window_rect[1]};
}

struct CaretPlace {
  std::array<float, 4> rect{};
  float field_scroll = 0;  // points; single-line fields only
};

std::optional<CaretPlace> caret_place(const WindowRuntimeCore& runtime, const NodeList& nodes,
                                      uint32_t node) {
  const RetainedNode& n = nodes.at(node);
  if (!shows_caret(runtime, n) || !n.text || !n.text_layout) return std::nullopt;
  const ShownSelection shown = shown_selection(n);
  const ElementText& text = *n.text;
  const Layout& layout = *n.text_layout;
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  const std::array<float, 4>& rect = n.window_rect;  // left, top, right, bottom
  const FieldLayout field(layout, text.text);
  const FieldLayout::CaretSpot spot = field.caret_at(shown.caret);
  const std::array<float, 2> shift = shown_shift(runtime, nodes, node);
  float x = rect[0] + shift[0] + n.insets[0] + aligned_text_shift(n, d);
  float field_scroll = 0;
  if (shown.single_line) {
    // Overflowing text scrolls so the caret stays inside the visible width,
    // keeping a caret's width clear at the right edge. The text shows
    // between the paddings, so they are not part of that width.
    const float visible = (rect[2] - rect[0] - n.insets[0] - n.insets[2]) * d;
    const float clear = std::round(1.5f * d);  // the caret's width in whole pixels
    const auto kept = runtime.selection.field_scrolls.find(n.path);
    const float stored = kept == runtime.selection.field_scrolls.end() ? 0 : kept->second * d;
    const float scroll = edit_scroll_offset(stored, spot.x, clear, visible, layout.width);
    x -= scroll / d;
    field_scroll = scroll / d;
  }
  float height = 0;
  if (spot.bottom > spot.top)
    height = (spot.bottom - spot.top) / d;
  else if (text.style.line_height > 0)
    height = text.style.line_height;
  else
    height = 1.25f * text.style.font_size;
  const float top = rect[1] + shift[1] + row_motion_shift(runtime, nodes, node) + n.insets[1];
  return CaretPlace{{spot.x / d + x, spot.top / d + top, 1.5f, height}, field_scroll};
}

}  // namespace

float edit_scroll_offset(float stored, float caret_x, float caret_width, float visible,
                         float layout_width) {
  const float limit = std::max(layout_width + caret_width - visible, 0.0f);
  float offset = stored;
  if (caret_x - offset > visible - caret_width) offset = caret_x - visible + caret_width;
  offset = std::min(offset, caret_x);
  return std::min(std::max(offset, 0.0f), limit);
}

std::optional<std::array<float, 4>> caret_rect(const WindowRuntimeCore& runtime,
                                               const NodeList& nodes, uint32_t node) {
  const auto place = caret_place(runtime, nodes, node);
  if (!place) return std::nullopt;
  return place->rect;
}

bool find_caret(WindowRuntimeCore& runtime, const NodeList* nodes) {
  const NodeList& list = nodes ? *nodes : runtime.tree.nodes;
  const uint32_t count =
      nodes ? static_cast<uint32_t>(list.size())
            : std::min<uint32_t>(static_cast<uint32_t>(list.size()), runtime.tree.live_node_count);
  for (uint32_t i = 0; i < count; ++i) {
    const RetainedNode& n = list[i];
    if (n.taken || !shows_caret(runtime, n)) continue;
    const auto place = caret_place(runtime, list, i);
    if (!place) break;
    // Only the focused field keeps its scroll; a field focused again
    // starts from its text's start.
    auto& scrolls = runtime.selection.field_scrolls;
    if (place->field_scroll > 0) {
      if (scrolls.size() != 1 || !scrolls.contains(n.path)) scrolls.clear();
      scrolls[n.path] = place->field_scroll;
    } else {
      scrolls.clear();
    }
    const std::array<float, 4>& rect = place->rect;
    // The input method's candidate window follows the caret.
    runtime.keys.text_input_area = rect;
    if (runtime.caret.record && runtime.caret.record->caret_path == n.path &&
        runtime.caret.record->caret_bounds == rect)
      return false;
    runtime.caret.record = CaretRecord{n.path, rect};
    return true;
  }
  // A field whose row scrolled out of its list keeps its caret and the
  // input method's place while it keeps the focus: typing goes on into it.
  const std::optional<CaretRecord>& kept = runtime.caret.record;
  if (kept && runtime.focus.focused_path == kept->caret_path &&
      detached_text_field(runtime, kept->caret_path))
    return false;
  runtime.selection.field_scrolls.clear();
  runtime.keys.text_input_area.reset();
  if (!runtime.caret.record) return false;
  runtime.caret.record.reset();
  return true;
}

void track_caret(WindowRuntimeCore& runtime) {
  if (!focused_text_field(runtime) && !runtime.caret.record) return;
  if (find_caret(runtime) && runtime.tree.caret_check) {
    runtime.tree.dirty = 1;
    runtime.frame.needs_frame = true;
  }
}

}  // namespace oskel
