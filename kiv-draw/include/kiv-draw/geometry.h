#pragma once
// Item geometry shared by hit testing, the gestures and the renderer: bounds,
// the curve of a bent line, the layout of a text box, the marquee test and
// the two hit tests. All in f32 document units unless said otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-draw/doc.h"

namespace kiv::draw {

// The bounds relative to the item's origin, rotation ignored.
Rect item_local_bounds(const DrawItem& item);
// The axis-aligned bounds of the placed, rotated item.
Rect item_bounds(const DrawItem& item);

// The points of a line's curve, relative to its origin: 2 when straight,
// else 17 samples of the quadratic through the bent midpoint.
std::vector<Vec2> curve_points(LineVector vector, float bend);
// Point 8 of the 17 (the chord's midpoint when straight).
Vec2 curve_midpoint(LineVector vector, float bend);

struct DrawTextLine {
  std::string text;
  float width = 0;
};
struct DrawTextLayout {
  std::vector<DrawTextLine> lines;
  float size = 0;
  float line_height = 0;
  float width = 0;
  float height = 0;
};
// Lines split at line feeds, measured with the drawing font; no wrapping.
DrawTextLayout text_layout(std::string_view text, float size);

bool segment_touches_rect(Vec2 a, Vec2 b, Rect r);
// Whether a marquee selection rectangle catches the item.
bool marquee_hits(const DrawItem& item, Rect r);

// The topmost item under a document point (8 window pixels of tolerance).
std::optional<std::uint64_t> doc_hit_test(const DrawDoc& doc, Vec2 point);

struct HandleHit {
  enum class Kind : std::uint8_t { none, rotate, resize, line_handle };
  Kind kind = Kind::none;
  bool left = false, right = false, top = false, bottom = false;  // resize: edges moved
  gesture::LineHandleIndex index = gesture::LineHandleIndex::start;
  std::uint64_t id = 0;  // line_handle: the line
};
// The selection handle under a window point; only with the select tool.
HandleHit handle_hit_test(const DrawDoc& doc, Vec2 window_point);

// A window point in document units, and back.
Vec2 to_document(const DrawDoc& doc, Vec2 window_point);
Vec2 to_window(const DrawDoc& doc, Vec2 document_point);

}  // namespace kiv::draw
