#pragma once
// SVG path data ("M 3 4 L 10 4 A 2 2 0 0 1 12 6 Z") read into outline
// commands in view-box units (y down). Malformed data yields what could be
// read: a letter that is not a command, or a command missing a number, ends
// the reading.

#include <optional>
#include <string_view>

#include "oskel-text/glyph_outline.h"

namespace oskel {

struct SvgPathReader {
  std::string_view text;
  size_t pos = 0;
};

// A number (sign, digits, fraction, exponent), then white space and at most
// one comma with white space after it.
std::optional<float> parse_svg_number(SvgPathReader& reader);

// Empty unless the data begins, after white space, with M or m.
Outline parse_svg_path(std::string_view data);

}  // namespace oskel
