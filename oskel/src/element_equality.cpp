/*
 * Decides whether two elements would count as the same, by walking their fields, their attached
 * records and their child lists. The public functions element_equal and element_own_fields_equal
 * both run element_equal_but and differ in one flag, which says whether the key and the entrance
 * setting of the top element take part. Attached records are compared in one of two ways: by
 * handle alone, where a rebuilt copy with the same content counts as different, or by content
 * through the helper for that record. No state is shared except one constant empty props record. A
 * field added to one of these types stays invisible here until it joins the matching comparison.
 */
#include "oskel/element_equality.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "oskel/edit_binding.h"

namespace oskel {
namespace {

// Two null loops are equal through the first test, so the second test only has to reject the case
// where one side is null.
bool same_loop(const std::shared_ptr<const LoopSpec>& a, const std::shared_ptr<const LoopSpec>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->variant == b->variant && a->period == b->period && a->delay == b->delay;
}

// Rc slots: the same record, or equal by the rule.
template <class T, class RecordEqual>
bool shared_equal(const Rc<T>& a, const Rc<T>& b, RecordEqual&& record_equal) {
  // Sharing a record settles the answer without reading its fields; the content comparison runs
  // only for different handles.
  if (a.same_as(b)) return true;
  return optional_record_equal(a, b, record_equal);
}

// Identity only. Two records built separately with the same content come out as different, so a
// caller that wants equality must pass on the same handle.
template <class T>
bool same_record(const Rc<T>& a, const Rc<T>& b) {
  return a.same_as(b);
}

// The form of std::equal with both ends returns false for lists of different length instead of
// reading past the shorter one. Order counts: the same entries in another order are unequal.
template <class List, class EntryEqual>
bool list_equal(const List& a, const List& b, EntryEqual&& entry_equal) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), entry_equal);
}

// The reveal edge is compared first because it decides whether the extent matters at all.
bool look_equal(const LookDescription& a, const LookDescription& b) {
  if (a.reveal_edge != b.reveal_edge) return false;
  // At edge 255 the extents are left out, so two looks that both have edge 255 and differ only in
  // extent are equal.
  if (a.reveal_edge != 255 && !(a.reveal_extent == b.reveal_extent)) return false;
  return a.opacity == b.opacity && a.scale == b.scale && a.pivot == b.pivot &&
         a.offset == b.offset && a.blur == b.blur && a.level == b.level && a.flags == b.flags;
}

bool content_equal(const ContentBinding& a, const ContentBinding& b) {
  return a.cell == b.cell && a.signal == b.signal && a.word == b.word;
}

bool live_binding_equal(const LiveBinding& a, const LiveBinding& b) {
  return a.signal == b.signal && a.kind == b.kind && a.transition_kind == b.transition_kind &&
         a.transition_duration == b.transition_duration &&
         a.transition_bounce == b.transition_bounce;
}

// Ids match when both point at the same object, which includes both being null, or when both are
// set and the values behind them are equal. One null id against a set one does not match.
bool matched_id_equal(const MatchedId& a, const MatchedId& b) {
  const bool same_id = a.id == b.id || (a.id && b.id && *a.id == *b.id);
  return same_id && a.flight_spring == b.flight_spring;
}

}  // namespace

// The compact comparison is used only when both styles are compact. A mixed pair goes through the
// full one.
bool element_style_equal(const LayoutStyle& a, const LayoutStyle& b) {
  if (a.is_compact() && b.is_compact()) return layout_style_compact_equal(a, b);
  return layout_style_equal(a, b);
}

// Compares only the entries that are in use, so leftovers in unused geometry or stop slots don't
// make two gradients differ.
bool gradient_equal(const Gradient& a, const Gradient& b) {
  if (a.kind != b.kind) return false;
  // Kind 0 uses four geometry entries and other kinds only the first. For kind 1, a difference in
  // geometry[2] is therefore ignored.
  const int geometry = a.kind == 0 ? 4 : 1;
  for (int i = 0; i < geometry; ++i)
    if (!(a.geometry[i] == b.geometry[i])) return false;
  if (a.stop_count != b.stop_count) return false;
  // The count is capped so that a stop_count above kMaxStops does not read beyond the array. The
  // uncapped counts were already found equal, so both sides use the same limit.
  const size_t stops = std::min<size_t>(a.stop_count, Gradient::kMaxStops);
  for (size_t i = 0; i < stops; ++i)
    if (!(a.stops[i] == b.stops[i])) return false;
  return true;
}

bool presence_equal(const PresenceSpec& a, const PresenceSpec& b) {
  return a.enter_duration == b.enter_duration && a.enter_bounce == b.enter_bounce &&
         a.exit_duration == b.exit_duration && a.exit_bounce == b.exit_bounce &&
         look_equal(a.enter, b.enter) && look_equal(a.exit, b.exit) &&
         a.exit_hidden == b.exit_hidden;
}

bool vector_shape_equal(const VectorShape& a, const VectorShape& b) {
  for (int i = 0; i < 4; ++i)
    if (!(a.frame[i] == b.frame[i])) return false;
  if (a.sizing != b.sizing) return false;
  return list_equal(a.items, b.items, [](const ShapeItem& x, const ShapeItem& y) {
    // The alternatives must match before the std::get calls below, which throw
    // std::bad_variant_access when the variant holds another type.
    if (x.index() != y.index()) return false;
    if (const auto* f = std::get_if<FilledPath>(&x)) {
      const auto& g = std::get<FilledPath>(y);
      return f->color == g.color && f->points == g.points;
    }
    // Whatever is not a FilledPath is taken as a StrokedPath. A third alternative in ShapeItem
    // would need its own branch before this one, or std::get would throw.
    const auto& s = std::get<StrokedPath>(x);
    const auto& t = std::get<StrokedPath>(y);
    return s.color == t.color && s.points == t.points && s.width == t.width &&
           s.closed == t.closed && s.round_caps == t.round_caps;
  });
}

// One long chain that stops at the first difference. The gradient, content and child_exit_spec
// records are compared by content, while shape_content and curves are compared by handle, so
// rebuilding either of those two makes the extras unequal.
bool extras_equal(const ElementExtras& a, const ElementExtras& b) {
  return a.shadows == b.shadows && a.rounded_shape == b.rounded_shape &&
         a.rounded_radius == b.rounded_radius && a.icon == b.icon && a.icon_tint == b.icon_tint &&
         optional_record_equal(a.gradient, b.gradient, gradient_equal) &&
         same_record(a.shape_content, b.shape_content) &&
         optional_record_equal(a.content, b.content, content_equal) && a.video == b.video &&
         a.border_override == b.border_override && a.dash == b.dash &&
         a.dash_length == b.dash_length && a.gap_length == b.gap_length &&
         a.corner_radii == b.corner_radii && a.stroke == b.stroke && a.origin == b.origin &&
         a.transform_origin == b.transform_origin && a.icon_turn == b.icon_turn &&
         a.backdrop_blur == b.backdrop_blur && a.effect_slot == b.effect_slot &&
         a.cache_root == b.cache_root && a.escape == b.escape &&
         a.additive_blend == b.additive_blend && a.detached == b.detached &&
         same_record(a.curves, b.curves) && a.presence_delay == b.presence_delay &&
         optional_record_equal(a.child_exit_spec, b.child_exit_spec, presence_equal) &&
         a.frame_springs == b.frame_springs &&
         a.layout_transition_flag == b.layout_transition_flag && a.image_fit == b.image_fit &&
         a.image_natural_size == b.image_natural_size && a.image_align_x == b.image_align_x &&
         a.image_align_y == b.image_align_y && a.shape_progress == b.shape_progress &&
         a.tint == b.tint && a.anchor == b.anchor && a.aspect_ratio == b.aspect_ratio &&
         a.scroll_mode == b.scroll_mode && a.scroll_axes == b.scroll_axes &&
         a.edge_fade == b.edge_fade && a.scroll_anchoring == b.scroll_anchoring &&
         a.scroll_margin == b.scroll_margin && a.sticky == b.sticky && a.growth == b.growth &&
         a.reveals_marked_row == b.reveals_marked_row && a.marked_row == b.marked_row &&
         a.opacity_transition == b.opacity_transition &&
         a.offset_transition == b.offset_transition &&
         a.rotation_transition == b.rotation_transition && a.blur_transition == b.blur_transition &&
         a.scale_transition == b.scale_transition && a.extra_opacity == b.extra_opacity &&
         a.hover_owner == b.hover_owner && a.hover_transition == b.hover_transition;
}

namespace {

// Handlers are compared by handle, so a handler created anew makes the props differ even if it
// would do the same thing. With entrance false, no_appear is left out. The scroll_away_threshold
// is compared by its bits: as a float, a NaN then equals a NaN with the same bits, while 0.0 and
// -0.0 differ.
bool props_equal_but(const ElementProps& a, const ElementProps& b, bool entrance) {
  return (!entrance || a.no_appear == b.no_appear) && a.cursor == b.cursor &&
         a.press_scale_on == b.press_scale_on && a.press_scale == b.press_scale &&
         a.on_press.same_as(b.on_press) && a.on_double_press.same_as(b.on_double_press) &&
         a.on_secondary_press.same_as(b.on_secondary_press) && a.on_hover.same_as(b.on_hover) &&
         a.on_hover_change.same_as(b.on_hover_change) && a.hover_delay_in == b.hover_delay_in &&
         a.hover_delay_out == b.hover_delay_out && a.on_pointer_move.same_as(b.on_pointer_move) &&
         a.on_drag.same_as(b.on_drag) && a.on_drag_start.same_as(b.on_drag_start) &&
         a.on_drag_end.same_as(b.on_drag_end) && a.drag_out.same_as(b.drag_out) &&
         a.drag_threshold == b.drag_threshold && a.canvas.same_as(b.canvas) &&
         a.drop_target.same_as(b.drop_target) && a.on_dismiss.same_as(b.on_dismiss) &&
         a.modal_setting == b.modal_setting && a.selection_root == b.selection_root &&
         a.window_move_area == b.window_move_area && a.disabled == b.disabled &&
         a.no_animation == b.no_animation && a.quick_springs == b.quick_springs &&
         a.grow_only == b.grow_only && a.fold_reveal == b.fold_reveal &&
         a.slide_content == b.slide_content && a.outline == b.outline &&
         a.on_copy.same_as(b.on_copy) && a.on_paste.same_as(b.on_paste) &&
         a.on_window_focus.same_as(b.on_window_focus) && a.on_rect.same_as(b.on_rect) &&
         a.on_offset_rect.same_as(b.on_offset_rect) && a.on_scroll_end.same_as(b.on_scroll_end) &&
         a.on_scroll_away.same_as(b.on_scroll_away) &&
         std::bit_cast<uint32_t>(a.scroll_away_threshold) ==
             std::bit_cast<uint32_t>(b.scroll_away_threshold) &&
         a.on_paint_read.same_as(b.on_paint_read) && a.on_scroll.same_as(b.on_scroll) &&
         a.live_rect == b.live_rect && a.on_selection_change.same_as(b.on_selection_change);
}

// The flag covers the top element only. Children are compared through element_equal, so their keys
// and entrance settings count whatever the flag is here.
bool element_equal_but(const Element& a, const Element& b, bool key_and_entrance) {
  // An element with an edit binding is unequal to everything, itself included, and so is a parent
  // whose child lists have to be walked down to such an element.
  if (a.edit_binding || b.edit_binding) return false;
  // Without the entrance wish, a record holding nothing else counts as none.
  static const ElementProps kNoProps;
  bool props_same = a.props.same_as(b.props);
  // With the flag set, a missing props record against a present one stays unequal. With the flag
  // clear, the missing side is read as kNoProps, so a record whose only departure from the
  // defaults is no_appear equals no record.
  if (!props_same && ((a.props && b.props) || !key_and_entrance)) {
    props_same = props_equal_but(a.props ? *a.props : kNoProps, b.props ? *b.props : kNoProps,
                                 key_and_entrance);
  }
  // The plain fields come first and the recursive child lists last, so most of the tree walk is
  // avoided once a cheap field differs. Shared children may be the same record, or two records
  // whose elements are equal pair by pair.
  return a.kind == b.kind && (!key_and_entrance || a.key_text == b.key_text) &&
         a.label_text == b.label_text && a.tooltip_text == b.tooltip_text &&
         a.inheritable_texts == b.inheritable_texts && a.background_color == b.background_color &&
         a.border_color == b.border_color && a.second_fill_color == b.second_fill_color &&
         a.further_paint_color == b.further_paint_color && a.radii == b.radii &&
         a.border_width == b.border_width && a.opacity_value == b.opacity_value &&
         a.second_factor == b.second_factor && a.offset_value == b.offset_value &&
         a.rotation_value == b.rotation_value && a.blur_value == b.blur_value &&
         a.element_scale_value == b.element_scale_value &&
         std::bit_cast<uint32_t>(a.motion_rate_value) ==
             std::bit_cast<uint32_t>(b.motion_rate_value) &&
         same_loop(a.loop_spec, b.loop_spec) && a.secure == b.secure &&
         a.subtree_flag == b.subtree_flag && a.tooltip_flag == b.tooltip_flag &&
         a.key_check_exempt == b.key_check_exempt && a.ends_children == b.ends_children &&
         a.virtual_stack == b.virtual_stack && a.layout_transition == b.layout_transition &&
         element_style_equal(a.style, b.style) && same_record(a.text, b.text) &&
         same_record(a.callbacks, b.callbacks) && shared_equal(a.extras, b.extras, extras_equal) &&
         props_same && optional_record_equal(a.presence_spec, b.presence_spec, presence_equal) &&
         optional_record_equal(a.flight_match, b.flight_match, matched_id_equal) &&
         list_equal(a.live_bindings, b.live_bindings, live_binding_equal) &&
         list_equal(a.children, b.children, element_equal) &&
         (same_record(a.shared_children, b.shared_children) ||
          (a.shared_children && b.shared_children &&
           list_equal(a.shared_children->elements, b.shared_children->elements, element_equal)));
}

}  // namespace

// Includes no_appear, unlike the comparison that element_own_fields_equal makes.
bool props_equal(const ElementProps& a, const ElementProps& b) {
  return props_equal_but(a, b, true);
}

bool element_equal(const Element& a, const Element& b) {
  return element_equal_but(a, b, true);
}

// Leaves out this element's key_text and no_appear and nothing else. The children still take part
// in full.
bool element_own_fields_equal(const Element& a, const Element& b) {
  return element_equal_but(a, b, false);
}

}  // namespace oskel
