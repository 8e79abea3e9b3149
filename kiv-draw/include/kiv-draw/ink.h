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

// Stored as bytes 0 to 5; a value out of range reads as ink.
enum class InkColor : std::uint8_t { ink = 0, red = 1, amber = 2, green = 3, blue = 4, violet = 5 };
// Stored as bytes 0 to 2; a value out of range reads as medium.
enum class InkSize : std::uint8_t { small = 0, medium = 1, large = 2 };

Rgb ink_rgb(InkColor color, bool dark);

float shape_stroke_width(InkSize size);  // 2.5, 4, 6.5
float pen_width(InkSize size);           // 3.4, 5.2, 6.5
float text_size(InkSize size);           // 20, 26, 36
float hit_margin(InkSize size);          // 5, 8, 13
// 0.75 × the shape stroke width: the room kept around a pen stroke's points.
float pen_bounds_margin(InkSize size);
// 0.66 × the text size: a new text box's origin sits this far above the click.
float text_insertion_lift(InkSize size);

}  // namespace kiv::draw
