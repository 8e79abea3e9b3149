#include "unicode_chars.h"

#include "base/utf8.h"
#include "kiv_unicode/case_mapping.h"

namespace kiv::core::detail {

std::u32string_view trim_white_space_start(std::u32string_view text) {
  size_t start = 0;
  while (start < text.size() && is_white_space(text[start])) ++start;
  return text.substr(start);
}

std::u32string_view trim_white_space(std::u32string_view text) {
  text = trim_white_space_start(text);
  size_t end = text.size();
  while (end > 0 && is_white_space(text[end - 1])) --end;
  return text.substr(0, end);
}

std::string to_lower(std::string_view utf8) {
  if (is_valid_utf8(utf8)) return unicode::to_lower(utf8);
  // Bytes that do not decode are copied through as they were rather than
  // turning into U+FFFD: lowering never alters what it cannot read.
  std::string out;
  out.reserve(utf8.size());
  std::size_t run = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = decode_utf8_step(utf8.substr(at));
    if (!step.valid) {
      out += unicode::to_lower(utf8.substr(run, at - run));
      out.append(utf8.substr(at, step.length));
      run = at + step.length;
    }
    at += step.length;
  }
  out += unicode::to_lower(utf8.substr(run));
  return out;
}

}  // namespace kiv::core::detail
