/*
 * Appends byte by byte; multi-byte UTF-8 passes through intact, as none of its bytes equals an
 * escaped ASCII character.
 */
#include "base/html_escape.h"

namespace kiv {

void html_escape(std::string_view text, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace kiv
