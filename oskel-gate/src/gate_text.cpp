/*
 * Formats numbers and pads text for aligned columns; the padding counts code points, not bytes, so
 * accented letters don't shift a column.
 */
#include "gate_text.h"

#include <cmath>
#include <cstdio>

#include "base/utf8.h"

namespace oskel {

std::string fixed_text(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The largest double has 309 digits before the point, which leaves room for about 200 decimals;
  // snprintf cuts off anything longer.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string fixed_text(double value, int decimals, int width) {
  return pad_left(fixed_text(value, decimals), static_cast<std::size_t>(width));
}

std::string signed_text(double value, int decimals) {
  const std::string text = fixed_text(value, decimals);
  // Zero gets a plus, while -0.04 at one decimal keeps its minus as "-0.0".
  if (std::isnan(value) || text.starts_with('-')) return text;
  return "+" + text;
}

std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t count = kiv::code_point_count(text);
  // Text already at or over the width is returned whole.
  if (count < width) out.append(width - count, ' ');
  return out;
}

std::string pad_left(std::string_view text, std::size_t width) {
  const std::size_t count = kiv::code_point_count(text);
  std::string out;
  if (count < width) out.append(width - count, ' ');
  out += text;
  return out;
}

}  // namespace oskel
