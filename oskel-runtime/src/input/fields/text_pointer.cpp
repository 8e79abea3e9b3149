// Presses and drags in a text field: a press takes focus and selects the
// character, word or line under it by its click count (Shift extends from
// the anchor); each drag step moves the moving end by the press's unit,
// keeping the unit the press chose whole.

#include "input/fields/text_pointer.h"

#include <algorithm>

#include "input/fields/field_layout.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"
#include "oskel/text_units.h"

namespace oskel {

namespace {

// The front queued entry when it belongs to this record; a record queued
// without one is a plain single press.
EditPressEntry take_entry(PointerState& pointer, const std::string& key) {
  auto& queue = pointer.edit_press_queue;
  if (!queue.empty() && queue.front().key == key) {
    EditPressEntry entry = std::move(queue.front());
    queue.pop_front();
    return entry;
  }
  return {key, TextPressKind::press, 1};
}

// The model offset under the record's point. A one-line field whose text
// overflows shows it moved left by the field's scroll.
uint64_t offset_under(const WindowRuntimeCore& runtime, const RetainedNode& node,
                      const EditModel& model, const input::TextPointer& at) {
  const TextLayout& laid = node.text_layout;
  if (!laid) return model.caret;
  float scroll = 0;
  if (const auto kept = runtime.selection.field_scrolls.find(node.path);
      kept != runtime.selection.field_scrolls.end())
    scroll = kept->second;
  std::string storage;
  const FieldLayout layout(*laid, edit_display_view(node.edit_binding->snapshot, storage));
  const uint64_t display =
      layout.offset_at_point(at.x + scroll - node.insets[0], at.y - node.insets[1]);
  return edit_offset_from_display(model, display);
}

// A pill the pointer treats as one piece: a non-empty run of whole
// characters within the text and on one line.
bool is_whole_pill(const EditModel& model, const EditMark& mark) {
  if (mark.kind != MarkKind::pill || mark.start >= mark.end || mark.end > model.text.size())
    return false;
  const std::string_view text = model.text;
  if (char_boundary_at_or_before(text, mark.start) != mark.start ||
      char_boundary_at_or_before(text, mark.end) != mark.end)
    return false;
  return text.substr(mark.start, mark.end - mark.start).find('\n') == std::string_view::npos;
}

// The range a press or drag of `unit` takes around `offset`. A secret gives
// away no word or line boundaries, and a one-line field's line is all of it.
// A caret never lands inside a pill: it goes to the nearer edge, the end
// when both are as near.
std::pair<uint64_t, uint64_t> snap_offset(const EditModel& model, uint64_t offset,
                                          SelectionUnit unit) {
  if (unit == SelectionUnit::character) {
    for (const EditMark& pill : model.marks) {
      if (!is_whole_pill(model, pill) || offset <= pill.start || offset >= pill.end) continue;
      offset = offset - pill.start < pill.end - offset ? pill.start : pill.end;
      break;
    }
    return {offset, offset};
  }
  const bool whole = model.secure || (unit == SelectionUnit::line &&
                                      model.line_mode_kind() == EditLineMode::single_line);
  if (whole) return {0, model.text.size()};
  auto range = text_unit_bounds(model.text, offset, unit);
  for (const EditMark& pill : model.marks) {
    if (!is_whole_pill(model, pill)) continue;
    if (range.first < pill.end && pill.start < range.second) {
      range.first = std::min(range.first, pill.start);
      range.second = std::max(range.second, pill.end);
    } else if (pill.start <= offset && offset < pill.end) {
      range = {pill.start, pill.end};
    }
  }
  return range;
}

void end_drag_session(PointerState& pointer) {
  pointer.edit_last_press.reset();
  pointer.text_press_key.reset();
  pointer.text_press_active = false;
  cancel_text_drag_steps(pointer);
}

}  // namespace

bool apply_text_pointer(WindowRuntimeCore& runtime, const input::TextPointer& press,
                        WindowRequests& frame) {
  PointerState& pointer = runtime.pointer;
  const EditPressEntry entry = take_entry(pointer, press.key);
  if (entry.kind == TextPressKind::cancelled) return false;
  const auto index = live_node_by_path(runtime, press.key);
  if (!index) return false;
  const std::shared_ptr<const EditBinding> binding = runtime.tree.nodes[*index].edit_binding;
  if (!binding) return false;
  const bool drag = entry.kind == TextPressKind::drag_step;
  if (drag && runtime.focus.focused_path != press.key) {
    pointer.text_press_key.reset();
    cancel_text_drag_steps(pointer);
    return false;
  }
  if (!drag && runtime.focus.focused_path != press.key) focus_element(runtime, press.key, false);
  // Focusing may rebuild nothing, but look the node up again in case it did.
  const auto now_index = live_node_by_path(runtime, press.key);
  if (!now_index) return false;
  const RetainedNode& node = runtime.tree.nodes[*now_index];
  HandlerContext cx{&frame};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  EditModel& model = binding->accessor(access);
  model.set_line_mode(binding->single_line ? EditLineMode::single_line : EditLineMode::multi_line);
  if (model.composition) {
    end_drag_session(pointer);
    return !drag;
  }
  const uint64_t offset = offset_under(runtime, node, model, press);
  TextDragOrigin& origin = pointer.text_drag_origin;
  if (drag) {
    const auto [start, end] = snap_offset(model, offset, SelectionUnit(origin.unit));
    const uint64_t before_anchor = model.anchor, before_caret = model.caret;
    if (start < origin.start) {
      edit_set_selection(model, origin.end, start);
    } else {
      edit_set_selection(model, origin.start, std::max(origin.end, end));
    }
    if (model.anchor == before_anchor && model.caret == before_caret) return false;
    edit_history_end_typing(model);
    runtime.tree.dirty = 1;
    return true;
  }
  edit_history_end_typing(model);
  edit_clear_typing_marks(model);
  if (entry.kind == TextPressKind::extend) {
    const uint64_t anchor = model.anchor;
    edit_set_selection(model, anchor, offset);
    origin = {uint8_t(SelectionUnit::character), anchor, anchor};
  } else {
    const SelectionUnit unit = selection_unit_for_clicks(entry.count);
    if (unit == SelectionUnit::character) {
      edit_set_caret(model, snap_offset(model, offset, unit).first, false);
      origin = {uint8_t(unit), model.caret, model.caret};
    } else {
      const auto [start, end] = snap_offset(model, offset, unit);
      edit_set_selection(model, start, end);
      origin = {uint8_t(unit), start, end};
    }
  }
  runtime.tree.dirty = 1;
  return true;
}

}  // namespace oskel
