#pragma once
// Colour conversions other subsystems call: hexadecimal colour text to linear
// colour, and animated premultiplied OKLab back to linear sRGB with alpha.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace oskel {

// r, g, b linear light (straight alpha), a in 0..1.
using LinearColor = std::array<float, 4>;

// "#rgb", "#rrggbb" or "#rrggbbaa"; anything else is no colour. Alpha stays
// linear (it is not an sRGB value).
std::optional<LinearColor> parse_hex_color(std::string_view text);

// The 8-bit red, green, blue and alpha the same texts spell, before any
// decoding; alpha is 255 when the text gives none.
std::optional<std::array<std::uint8_t, 4>> parse_hex_color_bytes(std::string_view text);

// Premultiplied OKLab (L·a, A·a, B·a, a); fewer than four values stop the
// program.
LinearColor oklab_to_linear(std::span<const float> lab);

}  // namespace oskel
