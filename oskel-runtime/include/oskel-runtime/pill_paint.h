#pragma once
// Rounded pill backgrounds behind marked spans of a text (tags, mentions)
// and the icons that sit inside them. The text layout leaves two inline boxes
// per pill (start and end) that make room for the margins and the icon; this
// paints into that room. UI thread only; appends to the window's scratch
// lists, which the text painter turns into records.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "oskel-text/decorations.h"
#include "oskel-text/text_layout.h"
#include "oskel/icon_record.h"
#include "oskel/text_records.h"

namespace oskel {

// One pill as painted. Colours are element colours (sRGB).
struct PillPaint {
  const Icon* icon = nullptr;
  bool own_fill = false;
  Color fill;
  Color icon_color;
  uint32_t icon_flag = 0;
  uint32_t start = 0, end = 0;
};

// An icon placed inside a pill, device pixels.
struct InlineIcon {
  const Icon* icon = nullptr;
  float x = 0, y = 0;
  uint32_t size = 0;  // pixels
  Color color;        // element colour
  uint32_t flag = 0;
};

// Pill backgrounds (one per pill and line it shows on) and the icons of the
// pills that start on a line. `font_size` in points, `scale` device pixels
// per point.
void paint_span_pills(const Layout& layout, std::span<const PillPaint> pills,
                      std::array<float, 2> origin, const Color& default_color,
                      std::vector<DecorationBox>& boxes, float font_size, float scale,
                      std::vector<InlineIcon>& icons);

// The built-in icon a pill handle names (the address of its record), or none
// for a handle that names no built-in icon.
const Icon* pill_icon(uint64_t handle);

// A text's pills as painted: the look values are the pill's own fill (used
// when their alpha is above 0, else a light wash of the pill's text colour),
// the pill's text colour tints its icon, and the look's word goes to the icon.
std::vector<PillPaint> pill_paints(const std::vector<PillSpan>& pills, const Color& text_color,
                                   const std::optional<Color>& pill_text_color);

struct KeyOffset {
  uint32_t key = 0;
  float offset = 0;
  uint32_t value = 0;
};

// The offset stored under `key` in a list sorted by key; the last entry never
// matches.
std::optional<float> sorted_key_offset(std::span<const KeyOffset> list, uint32_t key);

}  // namespace oskel
