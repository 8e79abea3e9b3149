#include "oskel-text/text_measure.h"

#include <algorithm>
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

MeasuredSize measure_text_element(TextSystem& ts, const TextMeasureInput& in,
                                  std::optional<float> known_width,
                                  std::optional<float> known_height, AvailableWidth available,
                                  float s) {
  MeasuredSize out;
  if (in.shared) {
    const auto& segs = in.shared->segments;
    auto it = std::lower_bound(
        segs.begin(), segs.end(), in.segment_key,
        [](const SharedSourceLayout::Segment& seg, uint32_t k) { return seg.start < k; });
    if (it != segs.end() && it + 1 != segs.end() && it->start == in.segment_key) {
      out.width = known_width.value_or(std::max(0.0f, ((it + 1)->x - it->x) / s));
      out.height = known_height.value_or(
          ceil_max(in.shared->layout->height, line_height_px(in.style, s)) / s);
      return out;
    }
  }
  std::optional<float> width;
  if (in.wrap) {
    if (known_width)
      width = *known_width;
    else if (available.kind == AvailableKind::Definite)
      width = available.value;
    else if (available.kind == AvailableKind::MinContent)
      width = 0.0f;
  }
  TextLayoutRequest req;
  req.key = in.precomputed_key;
  req.text = in.text;
  req.runs = in.runs;
  req.line_kinds = in.line_kinds;
  req.pills = in.pills;
  req.style = in.style;
  req.scale = s;
  if (width) req.width = *width * s;
  req.alignment = 0;
  req.layout_mode = in.layout_mode;
  req.use_cache = !in.secure;
  TextLayout layout = cached_text_layout(ts, req);
  float w = std::ceil(layout->width - 0.001f) / s;
  if (available.kind == AvailableKind::Definite && (in.truncate || in.cut || in.line_limit != 0))
    w = std::min(w, available.value);
  float h = ceil_max(layout->height, line_height_px(in.style, s));
  if (in.line_limit != 0 && layout->lines.size() > in.line_limit)
    h = std::min(h, std::ceil(layout->lines[in.line_limit - 1].metrics.bottom));
  out.width = known_width.value_or(w);
  out.height = known_height.value_or(h / s);
  return out;
}

}  // namespace oskel
