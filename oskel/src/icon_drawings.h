#pragma once
// The drawings of the built-in icons: each a list of SVG elements without
// their paint attributes, which the set adds (stroked, no fill).

#include <initializer_list>
#include <span>
#include <string_view>

namespace oskel {

struct IconDrawing {
  std::string_view name;
  std::span<const std::string_view> elements;
};

std::span<const IconDrawing> icon_drawings();

}  // namespace oskel
