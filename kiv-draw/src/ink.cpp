/*
 * Turns ink colours and sizes into RGB values, stroke widths, text sizes and hit margins through
 * fixed tables that the geometry and drawing code share.
 */
#include "kiv-draw/ink.h"

#include <array>

namespace kiv::draw {

namespace {

constexpr std::array<Rgb, 6> kLightInk = {{
    {0x1d, 0x1d, 0x1d},
    {0xe0, 0x31, 0x31},
    {0xe1, 0x69, 0x19},
    {0x09, 0x92, 0x68},
    {0x42, 0x63, 0xeb},
    {0xae, 0x3e, 0xc9},
}};
constexpr std::array<Rgb, 6> kDarkInk = {{
    {0xe1, 0xe1, 0xe1},
    {0xe5, 0x59, 0x59},
    {0xe8, 0x83, 0x3a},
    {0x12, 0xa6, 0x7c},
    {0x62, 0x85, 0xf5},
    {0xbd, 0x63, 0xd3},
}};

// Any value other than small or large gets the medium figure.
float by_size(InkSize size, float small, float medium, float large) {
  if (size == InkSize::small) return small;
  if (size == InkSize::large) return large;
  return medium;
}

}  // namespace

Rgb ink_rgb(InkColor color, bool dark) {
  std::size_t i = static_cast<std::uint8_t>(color);
  // An out-of-range colour falls back to the first entry. One check serves both tables, which have
  // equal length.
  if (i >= kLightInk.size()) i = 0;
  return dark ? kDarkInk[i] : kLightInk[i];
}

float shape_stroke_width(InkSize size) {
  return by_size(size, 2.5f, 4.0f, 6.5f);
}
float pen_width(InkSize size) {
  return by_size(size, 3.4f, 5.2f, 6.5f);
}
float text_size(InkSize size) {
  return by_size(size, 20, 26, 36);
}
float hit_margin(InkSize size) {
  return by_size(size, 5, 8, 13);
}
float pen_bounds_margin(InkSize size) {
  // Follows the shape stroke, not pen_width: medium gives 0.75 * 4 = 3.
  return 0.75f * shape_stroke_width(size);
}
float text_insertion_lift(InkSize size) {
  return 0.66f * text_size(size);
}

}  // namespace kiv::draw
