#include "kiv-draw/ink.h"

#include <array>

namespace kiv::draw {

namespace {

constexpr std::array<Rgb, kInkColorCount> kLightInk = {{
    {0x1d, 0x1d, 0x1d},
    {0xe0, 0x31, 0x31},
    {0xe1, 0x69, 0x19},
    {0x09, 0x92, 0x68},
    {0x42, 0x63, 0xeb},
    {0xae, 0x3e, 0xc9},
}};
constexpr std::array<Rgb, kInkColorCount> kDarkInk = {{
    {0xe1, 0xe1, 0xe1},
    {0xe5, 0x59, 0x59},
    {0xe8, 0x83, 0x3a},
    {0x12, 0xa6, 0x7c},
    {0x62, 0x85, 0xf5},
    {0xbd, 0x63, 0xd3},
}};

float by_size(std::uint8_t size, float small, float medium, float large) {
  if (size == 0) return small;
  if (size == 2) return large;
  return medium;
}

}  // namespace

Rgb ink_rgb(std::uint8_t color, bool dark) {
  if (color >= kInkColorCount) color = 0;
  return dark ? kDarkInk[color] : kLightInk[color];
}

float shape_stroke_width(std::uint8_t size) {
  return by_size(size, 2.5f, 4.0f, 6.5f);
}
float pen_width(std::uint8_t size) {
  return by_size(size, 3.4f, 5.2f, 6.5f);
}
float text_size(std::uint8_t size) {
  return by_size(size, 20, 26, 36);
}
float hit_margin(std::uint8_t size) {
  return by_size(size, 5, 8, 13);
}
float pen_bounds_margin(std::uint8_t size) {
  return 0.75f * shape_stroke_width(size);
}
float text_insertion_lift(std::uint8_t size) {
  return 0.66f * text_size(size);
}

}  // namespace kiv::draw
