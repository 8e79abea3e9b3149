#pragma once
// The drawing's fixed tables: tools, ink colours for a light and a dark
// canvas, and the three size classes with their widths and text sizes.

#include <array>
#include <cstdint>

namespace kiv::draw {

enum class DrawTool : std::uint8_t {
  select = 0,
  hand = 1,
  pen = 2,
  eraser = 3,
  line = 4,
  arrow = 5,
  box = 6,
  circle = 7,
  text = 8,
};

// Pen, eraser, line, arrow, box, circle and text make or remove items.
constexpr bool is_drawing_tool(DrawTool tool) {
  return static_cast<std::uint8_t>(tool) >= static_cast<std::uint8_t>(DrawTool::pen);
}

// An 8-bit sRGB colour.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr std::uint8_t kInkColorCount = 6;
inline constexpr std::uint8_t kInkSizeCount = 3;
// A style byte that keeps the item's own value.
inline constexpr std::uint8_t kKeepStyle = 255;

// `InkColor` 0 ink, 1 red, 2 amber, 3 green, 4 blue, 5 violet; an index out
// of range reads as ink.
Rgb ink_rgb(std::uint8_t color, bool dark);

// `InkSize` tables; an index out of range reads as the middle size.
float shape_stroke_width(std::uint8_t size);  // 2.5, 4, 6.5
float pen_width(std::uint8_t size);           // 3.4, 5.2, 6.5
float text_size(std::uint8_t size);           // 20, 26, 36
float hit_margin(std::uint8_t size);          // 5, 8, 13
// 0.75 × the shape stroke width: the room kept around a pen stroke's points.
float pen_bounds_margin(std::uint8_t size);
// 0.66 × the text size: a new text box's origin sits this far above the click.
float text_insertion_lift(std::uint8_t size);

}  // namespace kiv::draw
