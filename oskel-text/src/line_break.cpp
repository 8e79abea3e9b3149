/*
 * Breaks a layout into lines, with indents per paragraph kind and with pills kept whole where
 * possible. Plain text goes straight to break_all_lines. Otherwise a pass breaks all lines, then
 * looks for pills that are split or overflow and records a new width for the line concerned. The
 * next pass starts over with those overrides, until a pass adds none or the pass limit is reached.
 */
#include <algorithm>
#include <cmath>

#include "oskel-motion/stop.h"
#include "oskel-text/styled_layout.h"

namespace oskel {

namespace {

constexpr float kUnbounded = 3.4028235e38f;

struct LineRecord {
  uint64_t paragraph, line;
  float width;
};

struct LineWidthOverride {
  uint64_t paragraph, line;
  float width;
};

struct PillBox {
  uint64_t id;
  float x;       // layout x
  float offset;  // within the line
  float width;
};

// Subtracting the line's own offsets makes positions relative to its content, so they can be
// compared with the available width whatever the indent or alignment.
std::vector<PillBox> pill_boxes(const Layout& layout, const Line& line) {
  std::vector<PillBox> out;
  for (const LineItem& item : line.items) {
    if (!item.is_box) continue;
    const InlineBox& box = layout.boxes[item.index];
    if (!box.in_flow || !(box.id & kPillBoxBit)) continue;
    out.push_back(
        {box.id, item.x, item.x - line.metrics.offset - line.metrics.align_offset, box.width});
  }
  return out;
}

}  // namespace

void break_layout_lines(const LineBreakParams& params, Layout& layout) {
  if (!params.has_line_kinds && params.pills.empty()) {
    break_all_lines(layout, params.max_width);
    return;
  }
  float s = params.font_size, k = params.scale;
  // Indents are rounded in points before scaling. With s = 16 and k = 2, L is 23, so a level 1
  // item of kind 1 or 2 is indented 2 * 23 * 2 = 92.
  float Q = std::max(std::round(1.1f * s), 14.0f);
  float L = std::max(std::round(1.45f * s), 18.0f);
  float C = std::round(std::max(std::round(0.75f * s), 10.0f) * k);
  float w_max = params.max_width.value_or(kUnbounded);
  size_t e = 0;
  for (const InlineBox& b : layout.boxes) e += (b.id & kPillBoxBit) != 0;
  // A pill has a start and an end box, so fewer than two boxes leave nothing to keep together, and
  // without a maximum width nothing overflows. The pass count, such as 5 for 4 boxes, bounds the
  // loop.
  bool pill_phase = e >= 2 && params.max_width.has_value();
  size_t passes = pill_phase ? (e | 1) : 1;

  auto indents = [&](uint64_t paragraph) -> std::pair<float, float> {
    uint8_t kind = 0, level = 0;
    if (paragraph < params.line_kinds.size()) {
      kind = uint8_t(params.line_kinds[paragraph] & 0xff);
      level = uint8_t(params.line_kinds[paragraph] >> 8);
    }
    switch (kind) {
      case 1:
      case 2:
        return {std::round(float(std::min<int>(level, 3) + 1) * L * k), 0.0f};
      case 3:
        return {std::round(Q * k), 0.0f};
      case 4:
        return {C, C};
      default:
        return {0.0f, 0.0f};
    }
  };

  std::vector<LineRecord> records;
  std::vector<LineWidthOverride> overrides;
  for (size_t pass = 0; pass < passes; ++pass) {
    records.clear();
    LineBreaker breaker(layout);
    uint64_t p = 0, q = 0;
    while (true) {
      auto [left, right] = indents(p);
      float w =
          params.max_width ? std::min(w_max, std::max(w_max - left - right, 1.0f)) : kUnbounded;
      records.push_back({p, q, w});
      float engine_w = w;
      // Searched from the back so that the newest override for a line wins.
      for (size_t i = overrides.size(); i-- > 0;)
        if (overrides[i].paragraph == p && overrides[i].line == q) {
          engine_w = overrides[i].width;
          break;
        }
      breaker.set_line_start(left);
      breaker.set_line_max_advance(engine_w);
      breaker.set_layout_max_advance(std::isnan(engine_w) ? w_max : std::max(w_max, engine_w));
      auto reason = breaker.break_next();
      if (!reason) {
        // The record was added before it was known whether a line would follow. Removing it keeps
        // records[i] matched with layout.lines[i].
        records.pop_back();
        break;
      }
      if (*reason == BreakReason::Explicit) {
        ++p;
        q = 0;
      } else {
        ++q;
      }
    }
    breaker.set_layout_max_advance(w_max);
    breaker.finish();
    if (!pill_phase) break;

    size_t overrides_at_start = overrides.size();
    std::vector<uint64_t> changed_paragraphs;
    for (size_t i = 0; i < layout.lines.size() && i < records.size(); ++i) {
      // One override per paragraph and pass: it can move all later breaks in that paragraph, so
      // positions measured there are out of date.
      const LineRecord& rec = records[i];
      if (std::find(changed_paragraphs.begin(), changed_paragraphs.end(), rec.paragraph) !=
          changed_paragraphs.end())
        continue;
      const Line& line = layout.lines[i];
      std::vector<PillBox> boxes = pill_boxes(layout, line);
      if (boxes.empty()) continue;
      std::optional<float> target;
      for (size_t b = 0; b < boxes.size() && !target; ++b) {
        const PillBox& start = boxes[b];
        // Start boxes have even ids and the matching end box has the next odd one.
        if (start.id & 1) continue;
        uint64_t end_id = start.id + 1;
        auto end_it = std::find_if(boxes.begin(), boxes.end(),
                                   [&](const PillBox& x) { return x.id == end_id; });
        bool move_down = false;
        if (end_it != boxes.end()) {
          if (end_it->offset + end_it->width <= rec.width + 0.5f) continue;
          move_down = true;
        } else if (start.offset >= 0.5f) {
          move_down = true;
        } else {
          // The pill starts its line, so moving it down gains nothing. If its end box alone
          // wrapped to the start of the next line, this line is widened just enough to take it
          // back.
          if (i + 1 < layout.lines.size()) {
            for (const PillBox& nb : pill_boxes(layout, layout.lines[i + 1])) {
              if (nb.id != end_id) continue;
              if (nb.offset < 0.5f) target = line.metrics.advance + nb.offset + nb.width + 1;
              break;
            }
          }
          if (!target) continue;
        }
        if (move_down) {
          size_t cur = b;
          // Walks back over complete pills that touch this one, so a chain of adjoining pills
          // moves down together.
          while (cur >= 2) {
            const PillBox& before = boxes[cur - 1];
            if (!(before.id & 1)) break;
            if (std::fabs(before.x + before.width - boxes[cur].x) > 0.5f) break;
            if (boxes[cur - 2].id != (before.id & ~1ull)) break;
            cur -= 2;
          }
          if (cur >= boxes.size()) misuse_stop("line breaking: pill box index outside the line");
          float o = boxes[cur].offset;
          if (o < 0.5f) continue;
          // Half the start box no longer fits, which forces the break before it: a box at 100 with
          // width 20 gets a limit of 110.
          target = o + boxes[cur].width / 2;
        }
        // Repeating an override would change nothing, so a later pill on the line gets its chance
        // instead.
        bool exists = false;
        for (const LineWidthOverride& ov : overrides)
          exists |= ov.paragraph == rec.paragraph && ov.line == rec.line && ov.width == *target;
        if (exists) {
          target.reset();
          continue;
        }
      }
      if (!target) continue;
      overrides.push_back({rec.paragraph, rec.line, *target});
      changed_paragraphs.push_back(rec.paragraph);
    }
    if (overrides.size() == overrides_at_start) break;
  }
}

}  // namespace oskel
