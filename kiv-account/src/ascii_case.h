#pragma once
// ASCII-only lower case: digests and host names compare without locale.

#include <string>

namespace kiv::account {

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string text) {
  for (char& c : text) c = ascii_lower(c);
  return text;
}

}  // namespace kiv::account
