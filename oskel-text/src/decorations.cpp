/*
 * Turns styled text ranges of a finished layout into rectangles appended to the caller's vector.
 * Range decorations go through layout_range_rects, which cuts a half-open text range into
 * horizontal pieces line by line; the pieces are then padded, given a height and joined where they
 * touch. Style-run backgrounds and underlines walk the line items directly and find their style
 * through each glyph run's brush number. Both paths remember the box they may still extend by its
 * index, because appending can move the elements.
 */
#include "oskel-text/decorations.h"

#include <algorithm>
#include <cmath>

namespace oskel {

namespace {

float round_half_away(float v) {
  return std::round(v);
}

// The text range an item covers.
std::pair<uint32_t, uint32_t> item_text_range(const Layout& layout, const LineItem& item) {
  if (item.is_box) {
    const uint32_t at = layout.boxes[item.index].index;
    return {at, at};
  }
  const GlyphRun& run = layout.runs[item.index];
  // The start is a sentinel that clusters can only lower, so an item without clusters yields {0,
  // 0}.
  uint32_t start = UINT32_MAX, end = 0;
  for (uint32_t c = item.cluster_start; c < item.cluster_end; ++c) {
    start = std::min(start, run.clusters[c].start);
    end = std::max(end, run.clusters[c].end);
  }
  return {start == UINT32_MAX ? 0 : start, end};
}

float max_ignoring_nan(float a, float b) {
  return std::isnan(b) ? a : std::max(a, b);
}

}  // namespace

void layout_range_rects(const Layout& layout, uint32_t start, uint32_t end,
                        std::vector<RangeRect>& out) {
  for (uint32_t li = 0; li < layout.lines.size(); ++li) {
    const Line& line = layout.lines[li];
    if (line.text_end <= start && !(line.text_start == line.text_end && line.text_start == start))
      continue;
    if (line.text_start >= end) continue;
    bool open = false;
    RangeRect piece{0, line.metrics.top, 0, line.metrics.bottom, li};
    // Grows the open piece while selected spans touch, otherwise closes it, so mixed-direction
    // text can give several pieces on one line. With three clusters 10 wide and the last two
    // selected, 10..20 opens a piece and 20..30 extends it to 10..30. The 0.01 absorbs rounding in
    // the summed advances.
    auto take = [&](float x0, float x1, bool inside) {
      if (inside && open && std::abs(x0 - piece.x1) < 0.01f) {
        piece.x1 = x1;
        return;
      }
      if (open) out.push_back(piece);
      open = inside;
      piece.x0 = x0;
      piece.x1 = x1;
    };
    for (const LineItem& item : line.items) {
      if (item.is_box) {
        const uint32_t at = layout.boxes[item.index].index;
        take(item.x, item.x + item.advance, at >= start && at < end);
        continue;
      }
      const GlyphRun& run = layout.runs[item.index];
      float x = item.x;
      auto visit = [&](const Cluster& cl) {
        const float w = cl.advance + (cl.whitespace == Whitespace::Space ? line.justify_extra : 0);
        // Any overlap selects the whole cluster: a range of 5..6 inside a cluster covering 4..7
        // marks its full width.
        take(x, x + w, cl.start < end && cl.end > start);
        x += w;
      };
      // Right-to-left runs are walked from the last cluster back so that x still grows rightwards.
      // Comparing before decrementing lets the unsigned counter stop at zero: 0..3 visits 2, 1, 0.
      if (run.rtl())
        for (uint32_t c = item.cluster_end; c-- > item.cluster_start;) visit(run.clusters[c]);
      else
        for (uint32_t c = item.cluster_start; c < item.cluster_end; ++c) visit(run.clusters[c]);
    }
    if (open) out.push_back(piece);
  }
}

// Each record is cut off at limit and painted on its own, so boxes of different records are not
// merged. Layout coordinates are shifted by origin but not multiplied by scale, so the two must
// already share one unit.
void paint_text_decorations(const Layout& layout, const std::vector<TextDecoration>& records,
                            uint32_t limit, std::array<float, 2> origin, float scale,
                            std::vector<DecorationBox>& out) {
  std::vector<RangeRect> rects;
  for (const TextDecoration& record : records) {
    const uint32_t e = std::min(record.end, limit);
    if (record.start >= e) continue;
    // The negated test also rejects a NaN alpha; a record without a visible fill is still painted
    // if it has a border.
    if (!(record.fill.a > 0) && !record.has_border) continue;
    const float pad = record.pad_x * scale;
    rects.clear();
    layout_range_rects(layout, record.start, e, rects);
    std::optional<size_t> last_box;
    std::optional<uint32_t> last_line;
    for (const RangeRect& r : rects) {
      if (!(r.x1 - r.x0 > 0)) continue;
      float top = round_half_away(r.y0 + origin[1]);
      float bottom = round_half_away(r.y1 + origin[1]);
      if (r.line < layout.lines.size()) {
        const Line& line = layout.lines[r.line];
        const float b = line.metrics.baseline + origin[1];
        // The largest extents among all items of the line that overlap the record, not just those
        // under this piece, so its pieces on one line get equal heights.
        float A = 0, D = 0;
        for (const LineItem& item : line.items) {
          if (item.is_box) continue;
          const auto [s, t] = item_text_range(layout, item);
          if (!(s < e && t > record.start)) continue;
          const GlyphRun& run = layout.runs[item.index];
          A = max_ignoring_nan(A, std::abs(run.ascent));
          D = max_ignoring_nan(D, std::abs(run.descent));
        }
        // Baseline 20, ascent 12, descent 4 and scale 1 give a box from 7 to 25. Without glyph
        // extents, as when the record covers only inline boxes here, the line's own top and bottom
        // stay in force.
        if (A > 0 || D > 0) {
          top = round_half_away(b - A - scale);
          bottom = round_half_away(b + D + scale);
        }
      }
      const float x = r.x0 + origin[0] - pad;
      const float width = (r.x1 - r.x0) + 2 * pad;
      const float height = std::max(bottom - top, 0.0f);
      if (last_box && last_line == r.line) {
        DecorationBox& box = out[*last_box];
        // Both boxes already carry padding, so touching pieces overlap by twice the pad. With pad
        // 3, pieces 10..20 and 20..30 become 7..23 and 17..33; 23 - 17 - 6 is 0, so the first box
        // is widened to 7..33.
        if (std::abs((box.x + box.width) - x - 2 * pad) < 1) {
          box.width = x + width - box.x;
          if (height > box.height) {
            box.y = top;
            box.height = height;
          }
          continue;
        }
      }
      // Here e - 1 cannot wrap below zero, since records with start >= e were dropped above.
      out.push_back({record.has_border, record.border_color, record.border_width * scale, x, top,
                     width, height, record.fill, 4 * scale, e - 1, record.start});
      last_box = out.size() - 1;
      last_line = r.line;
    }
  }
}

namespace {

struct BackgroundContext {
  float scale = 1;
  float radius = 0;  // R
  std::array<float, 2> origin{};
  float baseline = 0;  // B, device pixels
};

// The border of the last span with a width that overlaps the run.
void border_for(const StyleRun& run, const std::vector<BorderSpan>& spans, float scale,
                DecorationBox& box) {
  // Walking backwards makes the later span win where several overlap; without a match the box
  // keeps its default border fields.
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    if (it->width > 0 && it->start < run.end && it->end > run.start) {
      box.has_border = true;
      box.border_color = it->color;
      box.border_width = it->width * scale;
      return;
    }
  }
}

bool same_border(const DecorationBox& a, const DecorationBox& b) {
  if (a.has_border != b.has_border) return false;
  return !a.has_border || (a.border_color == b.border_color && a.border_width == b.border_width);
}

// Either widens the box at cursor or appends a new one and moves cursor to it. The caller must
// have checked that the run has a background, as it is dereferenced here.
void add_background(const Layout& layout, const Line& line, const LineItem& item,
                    const StyleRun& run, const std::vector<BorderSpan>& spans,
                    const BackgroundContext& cx, std::vector<DecorationBox>& out,
                    std::optional<size_t>& cursor) {
  const GlyphRun& glyphs = layout.runs[item.index];
  DecorationBox box;
  border_for(run, spans, cx.scale, box);
  const float c = glyphs.cap_height > 0 ? glyphs.cap_height : 0.7f * glyphs.font_size;
  const float pad = run.background_radius * cx.scale;
  const float xs = item.x + cx.origin[0];
  // With a cap height of 20 and the baseline at 100, the box spans 73 to 111.
  const float top = std::round(cx.baseline - 1.35f * c);
  const float bottom = std::round(cx.baseline + 0.55f * c);
  const float w = item_line_advance(layout, line, item);
  const float left = std::round(xs - pad), right = std::round(xs + w + pad);
  const uint32_t end = std::min(item_text_range(layout, item).second, run.end);
  const uint32_t last = end == 0 ? 0 : end - 1;
  box.first_byte = std::max(item_text_range(layout, item).first, run.start);
  if (cursor) {
    DecorationBox& p = out[*cursor];
    // Joining needs equal looks and a shared edge, where neighbours overlap by both pads. The
    // vertical overlap matters because cursor carries over from one line to the next.
    const bool joins = p.fill == *run.background && same_border(p, box) &&
                       std::abs(p.corner_radius - cx.radius) < 0.001f && p.y < bottom &&
                       p.y + p.height > top && std::abs(p.x + p.width - left - 2 * pad) < 1.5f;
    if (joins) {
      // This must be compared before the width grows below: the new piece sets top and height only
      // if it is wider than all that was merged so far.
      if (right - left > p.width) {
        p.y = top;
        p.height = bottom - top;
      }
      p.width = right - p.x;
      p.last_byte = std::max(p.last_byte, last);
      return;
    }
  }
  box.x = left;
  box.y = top;
  box.width = right - left;
  box.height = bottom - top;
  box.fill = *run.background;
  box.corner_radius = cx.radius;
  box.last_byte = last;
  out.push_back(box);
  cursor = out.size() - 1;
}

// Both edges are snapped separately and the width is their difference, so bars of items that meet
// at one x leave no gap. For 10.4 to 30.7 with a zero origin the bar runs from 10 to 31.
void add_underline(const LineItem& item, float w, uint32_t first_byte, const Color& colour,
                   float line_end, const BackgroundContext& cx, std::vector<DecorationBox>& out) {
  const float x0 = item.x, x1 = item.x + w;
  // A bar that ends its line reaches the last glyph's pixel column.
  const float r = x1 >= line_end ? std::ceil(x1 - 0.001f) : std::round(x1);
  DecorationBox bar;
  bar.x = std::round(std::round(x0) + cx.origin[0]);
  bar.y = std::round(cx.baseline + 2 * cx.scale);
  bar.width = std::round(r + cx.origin[0]) - bar.x;
  // A NaN scale needs its own case because std::max would return it.
  bar.height = std::isnan(cx.scale) ? 1 : std::max(cx.scale, 1.0f);
  bar.fill = colour;
  bar.first_byte = first_byte;
  out.push_back(bar);
}

}  // namespace

void paint_run_backgrounds_and_underlines(const Layout& layout, const std::vector<StyleRun>& runs,
                                          const std::vector<BorderSpan>& border_spans, float scale,
                                          std::array<float, 2> origin,
                                          std::vector<DecorationBox>& out) {
  const bool any = std::any_of(runs.begin(), runs.end(), [](const StyleRun& r) {
    return r.background.has_value() || r.underline.has_value();
  });
  if (!any || layout.lines.empty()) return;
  BackgroundContext cx{scale, 4 * scale, origin, 0};
  std::optional<size_t> cursor;  // the last background box; bars do not move it
  for (const Line& line : layout.lines) {
    cx.baseline = line.metrics.baseline + origin[1];
    float line_end = 0;
    bool has_items = false;
    for (const LineItem& item : line.items) {
      if (item.is_box) continue;
      has_items = true;
      line_end = std::max(line_end, item.x + item_line_advance(layout, line, item));
    }
    // The small margin lets an item whose right edge misses the maximum only by rounding still
    // count as ending the line.
    line_end = has_items ? line_end - 0.01f : -0.01f;
    for (const LineItem& item : line.items) {
      if (item.is_box) continue;
      // The brush is a one-based index into runs; zero or a number past the end leaves the item
      // undecorated.
      const uint16_t k = layout.runs[item.index].brush;
      if (k == 0 || size_t(k - 1) >= runs.size()) continue;
      const StyleRun& run = runs[k - 1];
      if (run.background) add_background(layout, line, item, run, border_spans, cx, out, cursor);
      if (run.underline && run.underline->a > 0)
        add_underline(item, item_line_advance(layout, line, item),
                      std::max(item_text_range(layout, item).first, run.start), *run.underline,
                      line_end, cx, out);
    }
  }
}

}  // namespace oskel
