/*
 * Turns a text element into a layout cache key, a layout request and a measured size. Measuring
 * first looks for the element's segment in its shared source, where the width is just a difference
 * of two positions; failing that, it builds a request, gets the layout through the cache and reads
 * the size off it. Layout works in scaled pixels, so a width is multiplied by the scale on its way
 * in and sizes are divided by it on their way out.
 */
#include "oskel-text/text_measure.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace oskel {

namespace {

float line_height_px(const TextStyle& style, float scale) {
  return scale * (style.line_height > 0 ? style.line_height : 1.25f * style.font_size);
}

float ceil_max(float a, float b) {
  if (std::isnan(b)) return std::ceil(a);
  return std::ceil(std::max(a, b));
}

}  // namespace

// A precomputed key counts only if its scale matches bit for bit. Otherwise the key comes from the
// element's bytes key if it has one, and from the text itself last.
uint64_t element_text_layout_key(const ElementText& t, float scale) {
  if (t.precomputed_key_valid &&
      std::bit_cast<uint32_t>(t.precomputed_key_scale) == std::bit_cast<uint32_t>(scale))
    return t.precomputed_key;
  if (const TextBytesKey* bytes = element_text_bytes_key(t))
    return keyed_text_layout_cache_key(bytes->key, t.runs, t.style, scale);
  return text_layout_cache_key(t.text, t.runs, t.style, scale);
}

TextAlignment text_alignment(const ElementText& t) {
  if (!t.wrap) return TextAlignment::Start;
  if (t.justify) return TextAlignment::Justified;
  switch (t.align) {
    case TextAlign::center:
      return TextAlignment::Middle;
    case TextAlign::end:
      return TextAlignment::End;
    case TextAlign::start:
      break;
  }
  return TextAlignment::Start;
}

TextLayoutRequest element_text_layout_request(const ElementText& t, float scale,
                                              std::optional<float> width) {
  TextLayoutRequest req;
  if (t.precomputed_key_valid &&
      std::bit_cast<uint32_t>(t.precomputed_key_scale) == std::bit_cast<uint32_t>(scale))
    req.key = t.precomputed_key;
  req.bytes_key = element_text_bytes_key(t);
  req.text = t.text;
  req.runs = &t.runs;
  req.line_kinds = &t.line_kinds;
  req.pills = &t.pills;
  req.style = t.style;
  req.scale = scale;
  // Without a width the text is laid out unbounded, so a width given for unwrapped text has no
  // effect.
  if (t.wrap && width) req.width = *width * scale;
  req.alignment = static_cast<uint8_t>(text_alignment(t));
  req.layout_mode = t.layout_mode;
  req.use_cache = !t.secure;
  return req;
}

MeasuredSize measure_text_element(TextSystem& ts, const ElementText& t,
                                  std::optional<float> known_width,
                                  std::optional<float> known_height, AvailableWidth available,
                                  float s, const PieceFocus* focus) {
  MeasuredSize out;
  if (t.shared_source && t.shared_source->text) {
    const SharedTextSource& src = *t.shared_source;
    Rc<SharedSourceLayout> shared = shared_source_layout(ts, *src.text, src.hash, t.style, s);
    const auto& segs = shared->segments;
    auto it = std::lower_bound(
        segs.begin(), segs.end(), t.segment_key,
        [](const SharedSourceLayout::Segment& seg, uint32_t k) { return seg.start < k; });
    // The width is the gap to the next segment's x, so a match on the last segment can't be
    // measured here and falls through to a layout.
    if (it != segs.end() && it + 1 != segs.end() && it->start == t.segment_key) {
      out.width = known_width.value_or(std::max(0.0f, ((it + 1)->x - it->x) / s));
      out.height =
          known_height.value_or(ceil_max(shared->layout->height, line_height_px(t.style, s)) / s);
      return out;
    }
  }
  std::optional<float> width;
  if (t.wrap) {
    if (known_width)
      width = known_width;
    else if (available.kind == AvailableKind::Definite)
      width = available.value;
    else if (available.kind == AvailableKind::MinContent)
      width = 0.0f;
  }
  TextLayoutRequest req = element_text_layout_request(t, s, width);
  req.alignment = 0;  // measuring never aligns, whatever the element asks for
  req.focus = focus;
  TextLayout layout = cached_text_layout(ts, req);
  // The small allowance keeps float noise from costing a pixel: 120.0005 gives 120, not 121.
  float w = std::ceil(layout->width - 0.001f) / s;
  if (available.kind == AvailableKind::Definite &&
      (t.truncate || t.truncate_fade || t.max_lines != 0))
    w = std::min(w, available.value);
  float h = ceil_max(layout->height, line_height_px(t.style, s));
  // Text past its line limit ends at the bottom of the last line allowed: with a limit of 2 and 5
  // lines, that is lines[1].
  if (t.max_lines != 0 && layout->lines.size() > t.max_lines)
    h = std::min(h, std::ceil(layout->lines[t.max_lines - 1].metrics.bottom));
  out.width = known_width.value_or(w);
  out.height = known_height.value_or(h / s);
  return out;
}

}  // namespace oskel
