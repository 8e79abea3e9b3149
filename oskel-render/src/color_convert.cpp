/*
 * Turns colours from hex text or Oklab into linear light. The hex path first parses plain bytes,
 * then decodes those from sRGB, so callers can stop at either stage.
 */
#include "oskel-render/color_convert.h"

#include "base/hex_digit.h"
#include "oskel-motion/color.h"

namespace oskel {

std::optional<std::array<std::uint8_t, 4>> parse_hex_color_bytes(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  if (text.size() != 4 && text.size() != 7 && text.size() != 9) return std::nullopt;
  // Unused places stay 0; eight digits is the longest form accepted.
  int digits[8] = {};
  for (std::size_t i = 1; i < text.size(); ++i) {
    digits[i - 1] = kiv::hex_digit_value(text[i]);
    if (digits[i - 1] < 0) return std::nullopt;
  }
  std::array<std::uint8_t, 4> values = {0, 0, 0, 255};
  if (text.size() == 4) {
    // Multiplying by 17 doubles the digit: 8 becomes 136, which is 0x88.
    for (int i = 0; i < 3; ++i) values[i] = static_cast<std::uint8_t>(digits[i] * 17);
  } else {
    // Without a fourth pair, alpha keeps its preset 255.
    const int count = text.size() == 7 ? 3 : 4;
    for (int i = 0; i < count; ++i)
      values[i] = static_cast<std::uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
  }
  return values;
}

std::optional<LinearColor> parse_hex_color(std::string_view text) {
  const std::optional<std::array<std::uint8_t, 4>> values = parse_hex_color_bytes(text);
  if (!values) return std::nullopt;
  LinearColor out;
  for (int i = 0; i < 3; ++i) out[i] = srgb_decode(static_cast<float>((*values)[i]) / 255.0f);
  // Alpha is a plain fraction, not sRGB encoded, so it is just scaled.
  out[3] = static_cast<float>((*values)[3]) / 255.0f;
  return out;
}

LinearColor oklab_to_linear(std::span<const float> lab) {
  // The motion system's lane conversion is this conversion; one copy of it.
  return lanes_to_color_linear(lab);
}

}  // namespace oskel
