#include "clipboard_bytes.h"

#include "base/utf8.h"

namespace kiv::window::detail {

std::string latin1_from_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    Utf8Step step = decode_utf8_step(text);
    out += step.code_point <= 0xFF ? static_cast<char>(step.code_point) : '?';
    text.remove_prefix(step.length);
  }
  return out;
}

std::string utf8_from_latin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) append_utf8(out, static_cast<unsigned char>(byte));
  return out;
}

}  // namespace kiv::window::detail
