/*
 * Trims by moving two byte offsets over decoded characters and returns a view into the caller's
 * text, without copying.
 */
#include "kiv_unicode/trim.h"

#include "base/utf8.h"

namespace kiv::unicode {

std::string_view trim(std::string_view utf8, bool (*is_space)(char32_t), Ends ends) {
  std::size_t begin = 0;
  if (ends != Ends::end) {
    while (begin < utf8.size()) {
      const Utf8Step step = decode_utf8_step(utf8.substr(begin));
      if (!is_space(step.code_point)) break;
      begin += step.length;
    }
  }
  std::size_t end = utf8.size();
  if (ends != Ends::start) {
    // Forward, so ill-formed stretches split exactly as decoding splits them.
    end = begin;
    for (std::size_t at = begin; at < utf8.size();) {
      const Utf8Step step = decode_utf8_step(utf8.substr(at));
      at += step.length;
      // The end follows the last kept character: "  a  " with Ends::end stops at 3, giving "  a".
      if (!is_space(step.code_point)) end = at;
    }
  }
  return utf8.substr(begin, end - begin);
}

}  // namespace kiv::unicode
