#include <utility>

#include "kiv-keys/chord_text.h"
#include "unicode_text.h"

namespace kiv::keys {
namespace {

constexpr std::pair<std::string_view, std::string_view> kKeyAliases[] = {
    {"Up", "ArrowUp"},
    {"up", "ArrowUp"},
    {"arrowup", "ArrowUp"},
    {"Down", "ArrowDown"},
    {"down", "ArrowDown"},
    {"arrowdown", "ArrowDown"},
    {"Left", "ArrowLeft"},
    {"left", "ArrowLeft"},
    {"arrowleft", "ArrowLeft"},
    {"Right", "ArrowRight"},
    {"right", "ArrowRight"},
    {"arrowright", "ArrowRight"},
    {"Esc", "Escape"},
    {"esc", "Escape"},
    {"escape", "Escape"},
    {"Del", "Delete"},
    {"del", "Delete"},
    {"delete", "Delete"},
    {"tab", "Tab"},
    {"end", "End"},
    {"home", "Home"},
    {"PgUp", "PageUp"},
    {"pgup", "PageUp"},
    {"pageup", "PageUp"},
    {"PgDn", "PageDown"},
    {"pgdn", "PageDown"},
    {"pagedown", "PageDown"},
    {"enter", "Enter"},
    {"Return", "Enter"},
    {"return", "Enter"},
    {"space", "Space"},
    {"Spacebar", "Space"},
    {"spacebar", "Space"},
    {"backspace", "Backspace"},
};

// US layout: the character a shifted key types, and the key it sits on.
constexpr std::pair<std::string_view, std::string_view> kShiftedKeys[] = {
    {"!", "1"}, {"@", "2"}, {"#", "3"},  {"$", "4"},         {"%", "5"},     {"^", "6"},
    {"&", "7"}, {"*", "8"}, {"(", "9"},  {")", "0"},         {"_", "-"},     {"+", "="},
    {"{", "["}, {"}", "]"}, {"|", "\\"}, {":", ";"},         {"<", ","},     {">", "."},
    {"?", "/"}, {"~", "`"}, {"\"", "'"}, {"Backquote", "`"}, {"Quote", "'"},
};

bool is_function_key(std::string_view upper) {
  if (upper.size() < 2 || upper.size() > 3 || upper[0] != 'F' || upper[1] == '0') return false;
  int number = 0;
  for (char c : upper.substr(1)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 12;
}

bool same_flags(const BindingChord& chord, const BindingKeyEvent& event) {
  return chord.shift == event.shift && chord.mod == event.mod && chord.alt == event.alt &&
         chord.control == event.control;
}

std::string_view modifier_display(std::string_view word) {
  if (word == "Mod" || word == "Meta" || word == "Ctrl" || word == "Control" || word == "Command")
    return "Ctrl";
  if (word == "Alt" || word == "Option") return "Alt";
  if (word == "Shift") return "\u21e7";
  return word;
}

std::string_view key_display(std::string_view key) {
  constexpr std::pair<std::string_view, std::string_view> kSymbols[] = {
      {"Enter", "\u21b5"},     {"Backspace", "\u232b"}, {"ArrowUp", "\u2191"},
      {"ArrowDown", "\u2193"}, {"ArrowLeft", "\u2190"}, {"ArrowRight", "\u2192"},
      {"Escape", "Esc"},       {"Delete", "Del"},       {"Slash", "/"},
      {"Comma", ","},
  };
  for (const auto& [name, symbol] : kSymbols)
    if (name == key) return symbol;
  return key;
}

}  // namespace

std::optional<BindingModifier> parse_binding_modifier(std::string_view word) {
  std::string lower = detail::to_lower_full(word);
  if (lower == "ctrl" || lower == "control") return BindingModifier::control;
  if (lower == "shift") return BindingModifier::shift;
  if (lower == "alt" || lower == "option") return BindingModifier::alt;
  for (std::string_view mod : {"mod", "cmd", "command", "meta", "win", "os", "commandorcontrol"})
    if (lower == mod) return BindingModifier::mod;
  return std::nullopt;
}

std::string normalize_key_name(std::string_view key) {
  if (key == " ") return "Space";
  for (const auto& [alias, canonical] : kKeyAliases)
    if (alias == key) return std::string(canonical);
  if (auto c = detail::single_code_point(key); c && detail::is_alphabetic(*c)) {
    std::string upper = detail::to_upper_full(key);
    return detail::single_code_point(upper) ? upper : std::string(key);
  }
  std::string upper = detail::to_upper_full(key);
  if (is_function_key(upper)) return upper;
  return std::string(key);
}

BindingChord parse_binding_chord(std::string_view text) {
  std::vector<std::string_view> parts = detail::split_plus(text);
  BindingChord chord;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto modifier = parse_binding_modifier(detail::trim_white_space(parts[i]));
    if (!modifier) continue;
    switch (*modifier) {
      case BindingModifier::control:
        chord.control = true;
        break;
      case BindingModifier::shift:
        chord.shift = true;
        break;
      case BindingModifier::alt:
        chord.alt = true;
        break;
      case BindingModifier::mod:
        chord.mod = true;
        break;
    }
  }
  chord.key = normalize_key_name(detail::trim_white_space(parts.back()));
  return chord;
}

std::string format_binding_chord(const BindingChord& chord) {
  std::string out;
  auto add = [&out](std::string_view part) {
    if (!out.empty()) out += '+';
    out += part;
  };
  if (chord.mod && !chord.control) {
    add("Mod");
    if (chord.alt) add("Alt");
    if (chord.shift) add("Shift");
  } else {
    if (chord.control) add("Control");
    if (chord.alt) add("Alt");
    if (chord.shift) add("Shift");
    if (chord.mod) add("Meta");
  }
  std::string key = normalize_key_name(chord.key);
  if (!out.empty()) out += '+';
  out += key;
  return out;
}

std::string normalize_binding_chord(std::string_view text) {
  return format_binding_chord(parse_binding_chord(text));
}

bool binding_chord_matches(std::string_view chord_text, const BindingKeyEvent& event) {
  BindingChord chord = parse_binding_chord(chord_text);
  if (!same_flags(chord, event)) return false;
  std::string k = normalize_key_name(event.key);
  auto k_char = detail::single_code_point(k);
  if (!k_char) return k == chord.key;
  if (!detail::single_code_point(chord.key)) return false;
  if (detail::to_upper_full(k) == detail::to_upper_full(chord.key)) return true;
  if (*k_char < 0x80 && ((*k_char >= 'a' && *k_char <= 'z') || (*k_char >= 'A' && *k_char <= 'Z')))
    return false;
  if (*k_char >= 0x80 && detail::is_alphabetic(*k_char) && !event.alt) return false;
  auto base = base_key_of_shifted(k);
  return base && chord.key.size() == 1 && *base == chord.key;
}

std::optional<std::string> binding_chord_from_event(const BindingKeyEvent& event) {
  if (parse_binding_modifier(normalize_key_name(event.key))) return std::nullopt;
  BindingChord chord{.key = event.key,
                     .shift = event.shift,
                     .mod = event.mod,
                     .alt = event.alt,
                     .control = event.control};
  std::string printed = format_binding_chord(chord);
  BindingChord reparsed = parse_binding_chord(printed);
  if (reparsed.key.empty() || parse_binding_modifier(reparsed.key)) return std::nullopt;
  return printed;
}

std::optional<std::string> base_key_of_shifted(std::string_view key) {
  for (const auto& [shifted, base] : kShiftedKeys)
    if (shifted == key) return std::string(base);
  return std::nullopt;
}

std::string chord_display_label(std::string_view chord) {
  std::vector<std::string_view> parts = detail::split_plus(chord);
  if (parts.size() == 2 && parts[0] == "Shift" && parts[1] == "Slash") return "?";
  std::vector<std::string_view> pieces;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view piece =
        i + 1 < parts.size() ? modifier_display(parts[i]) : key_display(parts[i]);
    if (pieces.empty() || pieces.back() != piece) pieces.push_back(piece);
  }
  std::string out;
  for (std::string_view piece : pieces) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

}  // namespace kiv::keys
