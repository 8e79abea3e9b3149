/*
 * Turns pills, text spans with a filled background and an optional icon, into boxes and icons for
 * a laid-out text. pill_paints settles the colours and icon of each span; paint_span_pills then
 * walks the layout line by line and sizes each pill from the glyphs and placeholder boxes it has
 * there, so a wrapped pill can get a box on several lines. The two meet through list order: a
 * pill's position in the list is the number held in its layout boxes' ids, so the list must not be
 * reordered or filtered in between.
 */
#include "oskel-runtime/pill_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "oskel-text/styled_layout.h"
#include "oskel/icon_set.h"

namespace oskel {
namespace {

constexpr float kPillWash = 0.16f;  // alpha of a pill filled from its text colour

// Starts as an inverted infinite extent, so found() stays false until a run widens it.
struct Glyphs {
  float x0 = std::numeric_limits<float>::infinity();
  float x1 = -std::numeric_limits<float>::infinity();
  float ascent = 0, descent = 0;
  bool found() const { return x1 >= x0; }
};

struct PillBox {
  float x = 0, w = 0;
};

// The line's glyph runs over [start, end): their horizontal extent and
// tallest metrics.
Glyphs glyphs_over(const Layout& layout, const Line& line, uint32_t start, uint32_t end) {
  Glyphs g;
  for (const LineItem& item : line.items) {
    if (item.is_box || item.cluster_end <= item.cluster_start) continue;
    const GlyphRun& run = layout.runs[item.index];
    uint32_t lo = std::numeric_limits<uint32_t>::max(), hi = 0;
    for (uint32_t c = item.cluster_start; c < item.cluster_end && c < run.clusters.size(); ++c) {
      lo = std::min(lo, run.clusters[c].start);
      hi = std::max(hi, run.clusters[c].end);
    }
    // If no cluster was read, lo is still the maximum and hi is 0, so the item drops out here. A
    // run that overlaps the range only in part counts with its full width.
    if (lo >= end || hi <= start) continue;
    g.x0 = std::min(g.x0, item.x);
    g.x1 = std::max(g.x1, item.x + item_line_advance(layout, line, item));
    g.ascent = std::max(g.ascent, run.ascent);
    g.descent = std::max(g.descent, std::abs(run.descent));
  }
  return g;
}

}  // namespace

void paint_span_pills(const Layout& layout, std::span<const PillPaint> pills,
                      std::array<float, 2> origin, const Color& default_color,
                      std::vector<DecorationBox>& boxes, float o, float t,
                      std::vector<InlineIcon>& icons) {
  if (pills.empty() || layout.lines.empty()) return;
  // With o = 16 and t = 2, pad_x is 5.76 * 2 = 11.52, inset is 1.92 * 2 = 3.84 and icon_size is
  // round(15.2) * 2 = 30. The lower bounds take over for a small o: at 8, pad_x uses 3 instead of
  // 2.88.
  const float pad_x = std::max(0.36f * o, 3.0f) * t;
  const float inset = std::max(0.12f * o, 1.5f) * t;
  const float default_ascent = 0.95f * o * t, default_descent = 0.25f * o * t;
  const float icon_size = std::max(std::round(std::round(0.95f * o) * t), 1.0f);
  // The bound is the largest float below 2^32; converting a larger one to uint32_t would be
  // undefined.
  const auto size_word = static_cast<uint32_t>(std::min(icon_size, 4294967040.0f));

  struct Entry {
    size_t span;
    std::optional<PillBox> start;
  };
  std::vector<Entry> entries;
  for (const Line& line : layout.lines) {
    entries.clear();
    // Where each pill's boxes lie on this line.
    const auto box_of = [&](size_t span, bool end) -> std::optional<PillBox> {
      for (const LineItem& item : line.items) {
        if (!item.is_box || item.index >= layout.boxes.size()) continue;
        const uint64_t id = layout.boxes[item.index].id;
        if (!(id & kPillBoxBit)) continue;
        // Below the marker bit an id is twice the pill's index, plus one for the end box: 7 is the
        // end box of pill 3, 6 its start box.
        const uint64_t n = id & ~kPillBoxBit;
        if (n / 2 == span && (n & 1) == uint64_t{end})
          return PillBox{item.x, layout.boxes[item.index].width};
      }
      return std::nullopt;
    };
    for (const LineItem& item : line.items) {
      if (!item.is_box || item.index >= layout.boxes.size()) continue;
      const uint64_t id = layout.boxes[item.index].id;
      if (!(id & kPillBoxBit) || (id & 1)) continue;
      const uint64_t span = (id & ~kPillBoxBit) / 2;
      if (span >= pills.size()) continue;
      entries.push_back({span, PillBox{item.x, layout.boxes[item.index].width}});
    }
    // Pills that began on an earlier line have no start box here. They are found by their range
    // strictly containing the line's first text position.
    for (size_t i = 0; i < pills.size(); ++i) {
      const bool listed = std::ranges::any_of(entries, [&](const Entry& e) { return e.span == i; });
      if (!listed && pills[i].start < line.text_start && line.text_start < pills[i].end)
        entries.push_back({i, std::nullopt});
    }

    const float line_start = line.metrics.offset + line.metrics.align_offset;
    const float content_end = line_start + line.metrics.advance - line.metrics.trailing_whitespace;
    for (const Entry& entry : entries) {
      const PillPaint& pill = pills[entry.span];
      if (pill.start >= pill.end) continue;
      Glyphs g = glyphs_over(layout, line, pill.start, pill.end);
      const std::optional<PillBox> e = box_of(entry.span, true);
      // False when there are no glyphs as well, because g.x1 is then minus infinity and the
      // distance infinite.
      const bool touches = e && std::abs(e->x - g.x1) < 1;
      float left = 0, right = 0;
      bool icon_right = false;
      if (entry.start) {
        const PillBox& s = *entry.start;
        if (g.found()) {
          // The start box lies just after the glyphs, so the pill extends over it to the right and
          // the icon moves to that end.
          if (std::abs(s.x - g.x1) < 1) {
            left = g.x0 - pad_x;
            right = touches ? e->x + e->w - inset : s.x + s.w - inset;
            icon_right = true;
          } else {
            // Reaches back into the start box, but stops an inset short of its far edge. Without
            // an end box on this line the pill runs on to the end of the content.
            left = std::max(g.x0 - (s.w - inset), s.x + inset);
            right = touches ? e->x + e->w - inset : e ? g.x1 + pad_x : content_end;
          }
        } else {
          left = s.x + inset;
          right = e ? e->x + e->w - inset : content_end;
        }
        if (g.ascent == 0) {
          g.ascent = default_ascent;
          g.descent = default_descent;
        }
      } else {
        if (!g.found()) continue;
        // A continued pill begins flush with the line, without padding, and gets no icon.
        left = std::min(g.x0, line_start);
        right = !e ? content_end : touches ? e->x + e->w - inset : g.x1 + pad_x;
      }
      const float baseline = line.metrics.baseline + origin[1];
      // Both edges are rounded and the height taken from them, so it is whole too. Baseline 40,
      // ascent 15, descent 4 and t = 1 give 24 to 45, a height of 21.
      const float y0 = std::round(baseline - g.ascent - t);
      const float y1 = std::round(baseline + g.descent + t);
      const float x = std::round(left + origin[0]);
      const float w = std::round(std::max(right - left, 0.0f));
      const float h = y1 - y0;
      DecorationBox box;
      box.x = x;
      box.y = y0;
      box.width = w;
      box.height = h;
      box.fill = pill.own_fill ? pill.fill : default_color;
      box.corner_radius = std::min(5 * t, h / 2);
      boxes.push_back(box);
      if (entry.start && pill.icon) {
        InlineIcon icon;
        icon.icon = pill.icon;
        icon.x = icon_right ? std::round(x + w - pad_x - icon_size) : std::round(x + pad_x);
        icon.y = std::round((y0 + y1 - icon_size) / 2);
        icon.size = size_word;
        icon.color = pill.icon_color;
        icon.flag = pill.icon_flag;
        icons.push_back(icon);
      }
    }
  }
}

const Icon* pill_icon(uint64_t handle) {
  if (handle == 0) return nullptr;
  const std::span<const Icon> icons = builtin_icons();
  if (icons.empty()) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(icons.data());
  // The range is tested before the subtraction, which would wrap round for an address below the
  // set.
  const uintptr_t at = static_cast<uintptr_t>(handle);
  // Only the address of a record of the set names an icon; anything else
  // would be read as one.
  if (at < first || at >= first + icons.size_bytes() || (at - first) % sizeof(Icon) != 0)
    return nullptr;
  return &icons[(at - first) / sizeof(Icon)];
}

std::vector<PillPaint> pill_paints(const std::vector<PillSpan>& pills, const Color& text_color,
                                   const std::optional<Color>& pill_text_color) {
  std::vector<PillPaint> out;
  out.reserve(pills.size());
  for (const PillSpan& span : pills) {
    const Color ink = span.has_color ? span.color : pill_text_color.value_or(text_color);
    PillPaint p;
    p.icon = pill_icon(span.handle);
    p.own_fill = true;
    const Color own{span.measure[0], span.measure[1], span.measure[2], span.measure[3]};
    // A span without a visible fill of its own gets a wash of its ink: opaque ink gives alpha
    // 0.16.
    p.fill = own.a > 0 ? own : Color{ink.r, ink.g, ink.b, ink.a * kPillWash};
    p.icon_color = ink;
    p.icon_flag = span.value;
    p.start = span.start;
    p.end = span.end;
    out.push_back(p);
  }
  return out;
}

// Among equal keys the last one counts, and the final entry of the list yields nothing even if its
// key matches. With keys 3, 5, 5, 9, key 5 gives the third offset, while 4 and 9 give nothing.
std::optional<float> sorted_key_offset(std::span<const KeyOffset> list, uint32_t key) {
  const auto it = std::ranges::upper_bound(list, key, {}, &KeyOffset::key);
  if (it == list.begin()) return std::nullopt;
  const auto found = std::prev(it);
  if (found->key != key || found + 1 == list.end()) return std::nullopt;
  return found->offset;
}

}  // namespace oskel
