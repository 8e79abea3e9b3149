/*
 * Builds elements of fixed kinds (text, icon, image, a scrolling box) and prepares gradient stops.
 * The element builders fill in a fresh Element and return it by value, so a caller can go on
 * chaining calls on the result. Text goes into a reference-counted record, and the icon lookup by
 * name ends in the handle overload. Gradient stops are filtered, clamped, sorted and cut to the
 * fixed capacity, in that order.
 */
#include "oskel/constructors.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <vector>

#include "base/log.h"
#include "oskel/edit_binding.h"
#include "oskel/icon_set.h"

namespace oskel {

Element end_of_children() {
  Element e;
  e.ends_children = true;
  return e;
}

Element text_element(std::string_view text) {
  return text_element_from_string(std::string(text));
}

Element text_element_from_string(std::string text) {
  Element e;
  e.kind = "text";
  Rc<ElementText> record = make_rc<ElementText>();
  record.unique_mut().text = std::move(text);
  e.text = std::move(record);
  return e;
}

Element icon_element(IconHandle icon, float size) {
  Element e = Element().size(size, size);
  e.kind = "icon";
  // The defaults are cloned because the tint, and perhaps the icon, are about to be changed for
  // this element alone.
  ElementExtras extras = clone_element_extras(default_extras());
  // A null handle leaves the icon field as the defaults have it.
  if (icon.icon) extras.icon = icon;
  extras.icon_tint = kWhite;
  e.extras = make_rc<ElementExtras>(std::move(extras));
  return e;
}

Element icon_element(std::string_view name, float size) {
  const Icon* icon = find_icon(name);
  // A misspelt name is a programming slip: said once, then drawn as nothing.
  static std::atomic<bool> warned{false};
  // The null test comes first so that a successful lookup does not use up the flag. One flag
  // serves all names, so a second misspelt name is not logged.
  if (!icon && !warned.exchange(true)) {
    kiv::log_line(kiv::kOskelLogPrefix,
                  "no built-in icon named \"" + std::string(name) + "\"; it draws nothing");
  }
  return icon_element(IconHandle{icon}, size);
}

Element image_element(VectorShape shape) {
  Element e = Element().shape_content(std::move(shape));
  e.kind = "image";
  return e;
}

namespace {

// The total order of 32-bit floats, as integers (finite offsets only reach here).
int32_t total_order_key(float f) {
  // For a negative float the shift gives a mask of the low 31 bits, which reverses the order of
  // negative values. For example, -0.0 becomes -1 and sorts just before +0.0, which stays 0.
  int32_t bits = std::bit_cast<int32_t>(f);
  return bits ^ static_cast<int32_t>(static_cast<uint32_t>(bits >> 31) >> 1);
}

}  // namespace

std::optional<Gradient> normalize_gradient_stops(std::span<const GradientStop> stops,
                                                 GradientGeometry geometry) {
  std::vector<GradientStop> kept;
  kept.reserve(stops.size());
  for (const GradientStop& s : stops)
    if (std::isfinite(s.offset)) kept.push_back({std::clamp(s.offset, 0.0f, 1.0f), s.color});
  if (kept.empty()) return std::nullopt;

  Gradient g;
  g.kind = geometry.kind;
  std::copy(std::begin(geometry.values), std::end(geometry.values), g.geometry);
  // A single stop is spread over the whole range as two stops of one colour, at 0 and 1.
  if (kept.size() == 1) {
    g.stops[0] = {0.0f, kept[0].color};
    g.stops[1] = {1.0f, kept[0].color};
    g.stop_count = 2;
    return g;
  }
  std::stable_sort(kept.begin(), kept.end(), [](const GradientStop& a, const GradientStop& b) {
    return total_order_key(a.offset) < total_order_key(b.offset);
  });
  // The cut follows the sort, so the stops with the highest offsets are the ones dropped.
  g.stop_count = static_cast<uint8_t>(std::min(kept.size(), Gradient::kMaxStops));
  std::copy_n(kept.begin(), g.stop_count, g.stops.begin());
  return g;
}

Element scroll_box_lines(Element child, uint32_t min_lines, uint32_t max_lines) {
  float line = 0;
  if (child.text) {
    const TextStyle& style = child.text->style;
    line = style.line_height > 0 ? style.line_height : 1.25f * style.font_size;
  }
  // Zero lines count as one, and a maximum below the minimum is raised to it. With a font size of
  // 16 and no line height, a line is 20 high, so limits of 2 and 5 give heights of 40 and 100.
  const uint32_t low = std::max(min_lines, 1u);
  const uint32_t high = std::max(low, max_lines);
  // A column, so the child keeps its own height and overflows into the scroll
  // range instead of being stretched to the box.
  Element box =
      Element().key("scroll").column().shrink(1).min_height(static_cast<float>(low) * line);
  layout_set_size(box.style, kMaxHeight, static_cast<float>(high) * line);
  return std::move(box).scroll().child(std::move(child));
}

}  // namespace oskel
