/*
 * Turns the key names of a script into key values and works out a key's base character. Both jobs
 * rest on the same split of UTF-8 text into characters: a name counts as typed text only if the
 * split gives exactly one piece. A name that fits no rule ends the run with a message.
 */
#include "oskel-tooling/script_keys.h"

#include <algorithm>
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
    // Tested after each digit, so a long run of digits stops before it can overflow: "F005" gives
    // 5, "F256" gives 0.
    if (value > 255) return 0;
  }
  return value >= 1 && value <= 24 ? static_cast<std::uint8_t>(value) : 0;
}

// The only character of a UTF-8 text; none for an empty or longer text.
std::optional<char32_t> only_character(std::string_view text) {
  if (text.empty() || script_characters(text).size() != 1) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The mask keeps the lead byte's payload bits. For the bytes C3 A9, 0xC3 & 0x1F is 3, and (3 <<
  // 6) | 0x29 is 0xE9.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < std::min(length, text.size()); ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
  return c;
}

}  // namespace

// A given base wins and is taken as written, even under shift or alt. Without one, the name serves
// only when neither is held, with A to Z lowered, so "S" gives 's'.
std::optional<char32_t> key_base_char(std::optional<std::string_view> base, std::string_view name,
                                      bool shift, bool alt) {
  if (base) return only_character(*base);
  auto c = only_character(name);
  if (!c || shift || alt) return std::nullopt;
  if (*c >= U'A' && *c <= U'Z') *c += U'a' - U'A';
  return c;
}

std::vector<std::string> script_characters(std::string_view text) {
  std::vector<std::string> out;
  for (const char c : text) {
    // A stray continuation byte at the start becomes a piece of its own, as there is no back() to
    // extend yet.
    if (continuation_byte(c) && !out.empty())
      out.back() += c;
    else
      out.emplace_back(1, c);
  }
  return out;
}

KeyValue script_key(std::string_view name, bool cmd) {
  // Only one-byte names become command keys, with "S" and "s" the same key; for longer names `cmd`
  // changes nothing here.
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
  // "F" alone gives 0 and is typed as a letter below; "F25" also gives 0 but has two characters,
  // so it ends the run.
  if (const std::uint8_t n = function_number(name)) return KeyValue::function_key(n);
  if (script_characters(name).size() == 1) return KeyValue::typed(name);
  exit_with_message("unknown key " + std::string(name));
}

}  // namespace oskel
