#pragma once
// Number and padding helpers for the gate's texts.

#include <cstdint>
#include <string>
#include <string_view>

namespace oskel {

// The value with `decimals` decimals, exact value rounded ties to even;
// "NaN", "inf" and "-inf" for the rest.
std::string fixed_text(double value, int decimals);
// Like fixed_text, right-aligned in `width` columns.
std::string fixed_text(double value, int decimals, int width);
// Pads with spaces to `width` characters (Unicode scalar values).
std::string pad_right(std::string_view text, std::size_t width);
std::string pad_left(std::string_view text, std::size_t width);
// "{:+.1}": a sign on every number.
std::string signed_text(double value, int decimals);

}  // namespace oskel
