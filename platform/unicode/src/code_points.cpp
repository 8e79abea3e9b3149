/*
 * Converts between UTF-8 and code points using the step decoder and encoder of base/utf8.h.
 */
#include "kiv_unicode/code_points.h"

#include "base/utf8.h"

namespace kiv::unicode {

std::u32string to_code_points(std::string_view utf8) {
  std::u32string out;
  // An upper bound, as each code point takes at least one byte: "aé€𝄞" is 10 bytes but 4 code
  // points.
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = decode_utf8_step(utf8.substr(at));
    out.push_back(step.code_point);
    at += step.length;
  }
  return out;
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append_utf8(out, c);
  return out;
}

}  // namespace kiv::unicode
