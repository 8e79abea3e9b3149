/*
 * Each function moves its element into the Element method of the same meaning and returns what
 * that method gives back, so nothing is stored here and the rules of each setting stay with
 * Element. The change lives in the returned element, and a dropped result loses it. Calls nest
 * inside out: the innermost applies first, which matters where one setting clears another. Pass
 * the element with std::move to avoid a copy.
 */
#pragma once
// The builder family under its free-function names: each takes the element by
// value and hands it back, the same as the chained methods of Element.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel/element.h"

namespace oskel {

inline Element element_size(Element e, float w, float h) {
  return std::move(e).size(w, h);
}
inline Element element_height(Element e, float h) {
  return std::move(e).height(h);
}
inline Element element_padding_left(Element e, float x) {
  return std::move(e).padding_left(x);
}
inline Element element_padding_right(Element e, float x) {
  return std::move(e).padding_right(x);
}
inline Element element_padding_bottom(Element e, float y) {
  return std::move(e).padding_bottom(y);
}
inline Element element_padding_x(Element e, float x) {
  return std::move(e).padding_x(x);
}
inline Element element_padding_y(Element e, float y) {
  return std::move(e).padding_y(y);
}
inline Element element_margin_top(Element e, float y) {
  return std::move(e).margin_top(y);
}
inline Element element_gap(Element e, float g) {
  return std::move(e).gap(g);
}
// The edges go left, top, right, bottom, not in CSS order. Being optional, an unset edge stays
// distinct from one at 0.
inline Element element_absolute(Element e, std::optional<float> left, std::optional<float> top,
                                std::optional<float> right, std::optional<float> bottom) {
  return std::move(e).absolute(left, top, right, bottom);
}
// Truncation clears the text record's line limit and fade truncation, so neither survives when set
// before this.
inline Element element_truncate(Element e, TruncateAt at) {
  return std::move(e).truncate(at);
}
inline Element element_font(Element e, TextStyle s) {
  return std::move(e).font(std::move(s));
}
inline Element element_wrap(Element e) {
  return std::move(e).wrap();
}
inline Element element_color(Element e, Color c) {
  return std::move(e).color(c);
}
inline Element element_style_runs(Element e, std::vector<StyleRun> runs) {
  return std::move(e).style_runs(std::move(runs));
}
inline Element element_single_line(Element e) {
  return std::move(e).single_line();
}
inline Element element_key(Element e, std::string_view k) {
  return std::move(e).key(k);
}
inline Element element_label(Element e, std::string_view l) {
  return std::move(e).label(l);
}
// Label first, shortcut second: both are string views, so swapped arguments still compile.
inline Element element_tooltip_with_shortcut(Element e, std::string_view l, std::string_view s) {
  return std::move(e).tooltip_with_shortcut(l, s);
}
inline Element element_border(Element e, Color c, float w) {
  return std::move(e).border(c, w);
}
inline Element element_child(Element e, Element c) {
  return std::move(e).child(std::move(c));
}
// Lets a conditional child be passed as std::nullopt without breaking the nesting.
inline Element element_push_child(Element e, std::optional<Element> c) {
  return std::move(e).push_child(std::move(c));
}
// Memo reuse compares handlers by identity, so a handler made anew on each rebuild makes the
// element unequal to its predecessor.
inline Element element_on_press(Element e, EventHandler h) {
  return std::move(e).on_press(std::move(h));
}
// A bare CursorKind converts implicitly; an image cursor comes from CursorValue::image.
inline Element element_cursor(Element e, CursorValue v) {
  return std::move(e).cursor(v);
}
inline Element element_press_scale(Element e, float s) {
  return std::move(e).press_scale(s);
}
// Each delay is whole seconds plus nanoseconds: 0.25 s in and 1.5 s out is (0, 250000000, 1,
// 500000000).
inline Element element_hover_delay(Element e, uint64_t in_s, uint32_t in_ns, uint64_t out_s,
                                   uint32_t out_ns) {
  return std::move(e).hover_delay(in_s, in_ns, out_s, out_ns);
}
inline Element element_shadow(Element e, BoxShadow s) {
  return std::move(e).shadow(s);
}
// Has no x offset, spread or inset; a shadow needing those goes through element_shadow.
inline Element element_drop_shadow(Element e, Color c, float y, float blur) {
  return std::move(e).drop_shadow(c, y, blur);
}
inline Element element_corner_radius(Element e, float r) {
  return std::move(e).corner_radius(r);
}
inline Element element_corner_radii(Element e, CornerRadii r) {
  return std::move(e).corner_radii(r);
}
inline Element element_dash(Element e, float d, float g) {
  return std::move(e).dash(d, g);
}
inline Element element_stroke(Element e, Color c, float w, float s) {
  return std::move(e).stroke(c, w, s);
}
inline Element element_origin(Element e, float x, float y) {
  return std::move(e).origin(x, y);
}
// Fractions of the box, not points: (0.5, 0.5) is its middle.
inline Element element_transform_origin(Element e, float x, float y) {
  return std::move(e).transform_origin(x, y);
}
inline Element element_icon_turn(Element e, float a) {
  return std::move(e).icon_turn(a);
}
inline Element element_presence_delay(Element e, float d) {
  return std::move(e).presence_delay(d);
}
inline Element element_image(Element e, ContentBinding c) {
  return std::move(e).image(std::move(c));
}
inline Element element_image_fit(Element e, ContentBinding c, ImageFit fit) {
  return std::move(e).image_fit(std::move(c), fit);
}
// Compared by identity too: share one shape across rebuilds if the element is to count as
// unchanged.
inline Element element_shape_content(Element e, VectorShape s) {
  return std::move(e).shape_content(std::move(s));
}
inline Element element_focus_ring(Element e, Color c, float w, float o) {
  return std::move(e).focus_ring(c, w, o);
}
inline Element element_no_focus_ring(Element e) {
  return std::move(e).no_focus_ring();
}
// Concerns the group_default flag, the selected member of a focus group, not whether the element
// is focusable.
inline Element element_focus_option(Element e, bool b) {
  return std::move(e).focus_option(b);
}
inline Element element_default_button(Element e, bool b) {
  return std::move(e).default_button(b);
}
inline Element element_focus_value(Element e, std::array<float, 4> values) {
  return std::move(e).focus_value(values);
}

}  // namespace oskel
