/*
 * Turns text such as "Ctrl+Shift+K" into one key code plus a mask of modifier bits. The text is
 * cut at each '+', and the parts are trimmed and lowercased in ASCII before lookup, so the word
 * tables must stay lowercase. A part is tried as a modifier first, then as a key by way of the
 * aliases and shortcut_keys(). A failure hands back the whole input text in the error.
 */
#include <optional>
#include <string>

#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/key_chord.h"

namespace oskel {
namespace {

struct ModifierWord {
  std::string_view word;
  ChordModifier modifier;
};

constexpr ModifierWord kModifierWords[] = {
    {"ctrl", ChordModifier::ctrl},     {"control", ChordModifier::ctrl},
    {"alt", ChordModifier::alt},       {"option", ChordModifier::alt},
    {"shift", ChordModifier::shift},   {"cmd", ChordModifier::super},
    {"command", ChordModifier::super}, {"meta", ChordModifier::super},
    {"logo", ChordModifier::super},    {"super", ChordModifier::super},
};

struct Alias {
  std::string_view word;
  std::string_view name;
};

constexpr Alias kAliases[] = {
    {"'", "quote"},        {",", "comma"},           {"-", "minus"},          {".", "period"},
    {"/", "slash"},        {";", "semicolon"},       {"=", "equal"},          {"[", "bracketleft"},
    {"\\", "backslash"},   {"]", "bracketright"},    {"`", "backquote"},      {"esc", "escape"},
    {"del", "delete"},     {"ins", "insert"},        {"pgup", "pageup"},      {"pgdn", "pagedown"},
    {"return", "enter"},   {"numpadenter", "enter"}, {"spacebar", "space"},   {"arrowup", "up"},
    {"arrowdown", "down"}, {"arrowleft", "left"},    {"arrowright", "right"},
};

std::optional<ChordModifier> modifier_word(std::string_view word) {
  for (const ModifierWord& m : kModifierWords)
    if (m.word == word) return m.modifier;
  return std::nullopt;
}

// "keyq" names "q" and "digit7" names "7", as browsers spell physical keys.
std::string_view alias_target(std::string_view word) {
  // A word with no alias comes back unchanged, which leaves it to key_code to accept or reject it.
  for (const Alias& a : kAliases)
    if (a.word == word) return a.name;
  // The size test comes first, so word[3] is in range.
  if (word.size() == 4 && word.starts_with("key") && word[3] >= 'a' && word[3] <= 'z')
    return word.substr(3);
  if (word.size() == 6 && word.starts_with("digit") && word[5] >= '0' && word[5] <= '9')
    return word.substr(5);
  return word;
}

std::optional<std::uint8_t> key_code(std::string_view name) {
  for (const ShortcutKey& key : shortcut_keys())
    if (key.name == name) return key.code;
  return std::nullopt;
}

}  // namespace

std::expected<KeyChord, KeyNameError> parse_key_name(std::string_view text) {
  auto fail = [&] { return std::unexpected(KeyNameError{std::string(text)}); };
  std::optional<std::uint8_t> key;
  std::uint8_t modifiers = 0;
  std::string part;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('+', start);
    std::string_view raw =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    part = kiv::unicode::trim(raw, kiv::unicode::is_white_space);
    for (char& c : part)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (std::optional<ChordModifier> m = modifier_word(part)) {
      auto bit = static_cast<std::uint8_t>(*m);
      // Modifiers must come before the key and may appear once: "k+ctrl" fails, and so does
      // "ctrl+control", as both words map to one bit.
      if (key || (modifiers & bit) != 0) return fail();
      modifiers |= bit;
    } else {
      // A second key, as in "a+b", is an error.
      if (key) return fail();
      key = key_code(alias_target(part));
      if (!key) return fail();
    }
    if (end == std::string_view::npos) break;
    // After a trailing '+', start equals text.size(), which find and substr accept, so the last
    // part is empty.
    start = end + 1;
  }
  // Modifiers alone, as in "ctrl+shift", get this far without a key.
  if (!key) return fail();
  return KeyChord{*key, modifiers};
}

}  // namespace oskel
