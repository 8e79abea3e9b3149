/*
 * Turns a text's style runs into a list of span styles without gaps, and compares such lists.
 * layout_span_styles brings the runs into order if needed, fills the stretches between them with
 * the base style and ends with a closing record. span_styles_eq compares two lists field by field,
 * down to the contents of each decoration.
 */
#include "oskel-text/span_styles.h"

#include <algorithm>

namespace oskel {
namespace {

bool points_eq(const SpanPoint& a, const SpanPoint& b) {
  return a.x == b.x && a.y == b.y;
}

bool decorations_eq(const SpanDecoration& a, const SpanDecoration& b) {
  // Once the kinds match, the std::get calls below cannot throw. Kinds not tested below count as
  // equal on that alone.
  if (a.index() != b.index()) return false;
  if (const auto* box = std::get_if<SpanDecorationBox>(&a)) {
    return std::ranges::equal(box->values, std::get<SpanDecorationBox>(b).values);
  }
  if (const auto* flags = std::get_if<SpanRunFlags>(&a)) {
    const auto& other = std::get<SpanRunFlags>(b);
    return flags->monospace == other.monospace && flags->italic == other.italic;
  }
  if (const auto* path = std::get_if<SpanDecorationPath>(&a)) {
    return std::ranges::equal(path->points, std::get<SpanDecorationPath>(b).points, points_eq);
  }
  return true;
}

bool span_style_eq(const SpanStyle& a, const SpanStyle& b) {
  return a.start == b.start && a.size == b.size && a.weight == b.weight &&
         decorations_eq(a.face, b.face);
}

// Sorted, non-empty and apart: each run's stretch ends where the next
// record begins.
bool sorted_apart(const std::vector<StyleRun>& runs) {
  uint32_t end = 0;
  for (const StyleRun& r : runs) {
    if (r.start >= r.end || r.start < end) return false;
    end = r.end;
  }
  return true;
}

}  // namespace

bool span_styles_eq(const std::vector<SpanStyle>& a, const std::vector<SpanStyle>& b) {
  return std::ranges::equal(a, b, span_style_eq);
}

// A span has a start but no end; it lasts until the next one. For a text of length 10 with one run
// from 2 to 5 the starts are 0, 2, 5 and 10.
void layout_span_styles(size_t text_length, const std::vector<StyleRun>& runs,
                        const TextStyle& style, std::vector<SpanStyle>& out) {
  out.clear();
  // Declared out here because list may point to it for the rest of the function.
  std::vector<StyleRun> normal;
  const std::vector<StyleRun>* list = &runs;
  if (!sorted_apart(runs)) {
    normal = normalize_style_runs(runs);
    list = &normal;
  }
  const auto base = [&](uint32_t start) {
    out.push_back({double(start), style.font_size, style.weight, SpanDecorationNone{}});
  };
  uint32_t at = 0;
  for (const StyleRun& r : *list) {
    if (r.start > at) base(at);
    out.push_back({double(r.start), r.size.value_or(style.font_size),
                   r.weight.value_or(style.weight),
                   SpanRunFlags{uint8_t(r.monospace), uint8_t(r.italic)}});
    at = r.end;
  }
  if (text_length > at) base(at);
  // Closes the last stretch. Empty text without runs gives just this record.
  out.push_back({double(text_length), 0, 0, SpanDecorationNone{}});
}

}  // namespace oskel
