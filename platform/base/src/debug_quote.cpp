/*
 * Wraps a text in double quotes and escapes quotes, backslashes and control characters. Ill-formed
 * UTF-8 is replaced first, so the loop steps over whole code points and copies the remaining ones
 * unchanged.
 */
#include "base/debug_quote.h"

#include <cstdio>

#include "base/utf8.h"

namespace kiv {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  const std::string valid = decode_utf8_lossy(text);
  std::string_view rest = valid;
  while (!rest.empty()) {
    const Utf8Step step = decode_utf8_step(rest);
    const char32_t c = step.code_point;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out.append(rest.substr(0, step.length));
        }
    }
    rest.remove_prefix(step.length);
  }
  out += '"';
  return out;
}

}  // namespace kiv
