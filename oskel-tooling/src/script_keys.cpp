#include "oskel-tooling/script_keys.h"

#include <array>
#include <utility>

#include "oskel-tooling/exit_with_message.h"

namespace oskel {

namespace {

bool continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// F1 to F24 as their number: the digits after "F" read as an 8-bit decimal,
// so leading zeros count; 0 for any other name.
std::uint8_t function_number(std::string_view name) {
  if (name.size() < 2 || name[0] != 'F') return 0;
  unsigned value = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return 0;
  }
  return value >= 1 && value <= 24 ? static_cast<std::uint8_t>(value) : 0;
}

}  // namespace

std::vector<std::string> script_characters(std::string_view text) {
  std::vector<std::string> out;
  for (const char c : text) {
    if (continuation_byte(c) && !out.empty())
      out.back() += c;
    else
      out.emplace_back(1, c);
  }
  return out;
}

KeyValue script_key(std::string_view name, bool cmd) {
  if (name.size() == 1 && cmd) {
    char32_t c = static_cast<unsigned char>(name[0]);
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
    return KeyValue::command_key(c);
  }
  static constexpr std::array<std::pair<std::string_view, KeyKind>, 14> kNamed{{
      {"Enter", KeyKind::enter},
      {"Backspace", KeyKind::backspace},
      {"Delete", KeyKind::delete_forward},
      {"Left", KeyKind::left},
      {"Right", KeyKind::right},
      {"Up", KeyKind::up},
      {"Down", KeyKind::down},
      {"Home", KeyKind::home},
      {"End", KeyKind::end},
      {"PageUp", KeyKind::page_up},
      {"PageDown", KeyKind::page_down},
      {"Escape", KeyKind::escape},
      {"Tab", KeyKind::tab},
      {"ContextMenu", KeyKind::context_menu},
  }};
  for (const auto& [named, kind] : kNamed)
    if (name == named) return KeyValue::of(kind);
  if (const std::uint8_t n = function_number(name)) return KeyValue::function_key(n);
  if (script_characters(name).size() == 1) return KeyValue::typed(name);
  exit_with_message("unknown key " + std::string(name));
}

}  // namespace oskel
