#include "oskel-tooling/decimal_text.h"

#include <charconv>

namespace oskel {

std::string shortest_decimal(double value) {
  char text[400];  // room for the longest fixed form of a double
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, written.ptr);
}

}  // namespace oskel
