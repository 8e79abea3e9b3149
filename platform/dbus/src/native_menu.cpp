/*
 * Turns accelerator text such as "CmdOrCtrl+Shift+S" into the key list {"Control", "Shift", "S"},
 * or into nothing if any part is unknown.
 */
#include "dbus/native_menu.h"

#include <algorithm>
#include <array>

namespace kiv::dbus {
namespace {

// Both spellings of the control key become "Control"; matching is case-sensitive.
std::optional<std::string> modifier(std::string_view token) {
  if (token == "CmdOrCtrl" || token == "Control") return "Control";
  if (token == "Alt" || token == "Shift" || token == "Super") return std::string(token);
  return std::nullopt;
}

// Accepts one printable ASCII character other than '+', which is the separator and is written
// "Plus", a listed name, or F1 to F24. "F05" fails on its leading zero and "F25" on the range.
bool is_key(std::string_view token) {
  static constexpr std::array<std::string_view, 20> kNamed = {
      "Escape",    "Enter",  "Equal",  "Minus", "Plus",  "Tab",    "Space",
      "Backspace", "Delete", "Insert", "Home",  "End",   "PageUp", "PageDown",
      "Up",        "Down",   "Left",   "Right", "Comma", "Period"};
  if (token.size() == 1) return token[0] > ' ' && token[0] < 0x7f && token[0] != '+';
  if (std::find(kNamed.begin(), kNamed.end(), token) != kNamed.end()) return true;
  if (token.size() < 2 || token.size() > 3 || token[0] != 'F' || token[1] == '0') return false;
  if (!std::all_of(token.begin() + 1, token.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int number = std::stoi(std::string(token.substr(1)));
  return number >= 1 && number <= 24;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  std::size_t start = 0;
  for (std::size_t plus; (plus = text.find('+', start)) != std::string_view::npos;
       start = plus + 1) {
    auto name = modifier(text.substr(start, plus - start));
    if (!name) return std::nullopt;
    out.keys.push_back(std::move(*name));
  }
  // What follows the last '+' must be a key, so "Alt+" fails on an empty token.
  const std::string_view key = text.substr(start);
  if (!is_key(key)) return std::nullopt;
  out.keys.emplace_back(key);
  return out;
}

}  // namespace kiv::dbus
