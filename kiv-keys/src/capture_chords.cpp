#include <utility>

#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "unicode_text.h"

namespace kiv::keys {
namespace {

void set_flag(KeyedChord& chord, Modifier modifier) {
  switch (modifier) {
    case Modifier::command:
      chord.command = true;
      break;
    case Modifier::control:
      chord.control = true;
      break;
    case Modifier::option:
      chord.option = true;
      break;
    case Modifier::shift:
      chord.shift = true;
      break;
  }
}

// Key codes of the macOS virtual key table; the global key watch reports the
// same numbers, so stored chords compare the same on every platform.
constexpr std::pair<std::string_view, std::uint16_t> kKeyCodes[] = {
    {"A", 0},           {"S", 1},         {"D", 2},        {"F", 3},           {"H", 4},
    {"G", 5},           {"Z", 6},         {"X", 7},        {"C", 8},           {"V", 9},
    {"B", 11},          {"Q", 12},        {"W", 13},       {"E", 14},          {"R", 15},
    {"Y", 16},          {"T", 17},        {"1", 18},       {"2", 19},          {"3", 20},
    {"4", 21},          {"6", 22},        {"5", 23},       {"=", 24},          {"9", 25},
    {"7", 26},          {"-", 27},        {"8", 28},       {"0", 29},          {"]", 30},
    {"O", 31},          {"U", 32},        {"[", 33},       {"I", 34},          {"P", 35},
    {"Enter", 36},      {"L", 37},        {"J", 38},       {"'", 39},          {"K", 40},
    {";", 41},          {"\\", 42},       {",", 43},       {"/", 44},          {"N", 45},
    {"M", 46},          {".", 47},        {"Tab", 48},     {"Space", 49},      {"`", 50},
    {"Backspace", 51},  {"Escape", 53},   {"Delete", 117}, {"ArrowLeft", 123}, {"ArrowRight", 124},
    {"ArrowDown", 125}, {"ArrowUp", 126},
};

}  // namespace

std::uint64_t modifier_flag(Modifier modifier) {
  switch (modifier) {
    case Modifier::command:
      return kCommandFlag;
    case Modifier::control:
      return kControlFlag;
    case Modifier::option:
      return kOptionFlag;
    case Modifier::shift:
      return kShiftFlag;
  }
  return 0;
}

std::uint64_t KeyedChord::flags() const {
  return (shift ? kShiftFlag : 0) | (control ? kControlFlag : 0) | (option ? kOptionFlag : 0) |
         (command ? kCommandFlag : 0);
}

std::optional<Modifier> parse_modifier_name(std::string_view word) {
  std::string lower = detail::to_lower_full(word);
  if (lower == "alt" || lower == "option") return Modifier::option;
  if (lower == "cmd" || lower == "command" || lower == "meta" || lower == "mod")
    return Modifier::command;
  if (lower == "ctrl" || lower == "control") return Modifier::control;
  if (lower == "shift") return Modifier::shift;
  return std::nullopt;
}

std::optional<std::string_view> modifier_label(std::string_view word) {
  auto modifier = parse_modifier_name(word);
  if (!modifier) return std::nullopt;
  switch (*modifier) {
    case Modifier::command:
      return "Super";
    case Modifier::control:
      return "Ctrl";
    case Modifier::option:
      return "Alt";
    case Modifier::shift:
      return "\u21e7";
  }
  return std::nullopt;
}

ChordDisplayTokens chord_display_tokens(std::string_view chord) {
  return ChordDisplayTokens(chord);
}

std::vector<CaptureChord> parse_capture_chords(std::span<const std::string> texts) {
  std::vector<CaptureChord> chords;
  chords.reserve(texts.size());
  for (const std::string& text : texts) {
    if (auto bare = parse_modifier_name(text)) {
      chords.emplace_back(*bare);
      continue;
    }
    std::vector<std::string_view> parts = detail::split_chord_keys(text);
    KeyedChord chord;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      if (auto modifier = parse_modifier_name(parts[i])) set_flag(chord, *modifier);
    }
    std::string_view key = parts.back();
    chord.key = detail::single_code_point(key) ? detail::to_upper_full(key) : std::string(key);
    chords.emplace_back(std::move(chord));
  }
  return chords;
}

std::optional<std::uint16_t> mac_key_code(std::string_view key) {
  for (const auto& [name, code] : kKeyCodes)
    if (name == key) return code;
  return std::nullopt;
}

std::optional<CaptureKeyStep> capture_key_step(const CaptureChord& chord) {
  if (const Modifier* bare = std::get_if<Modifier>(&chord))
    return ModifierTap{.other_flags = 0, .modifier = modifier_flag(*bare)};
  const KeyedChord& keyed = std::get<KeyedChord>(chord);
  std::string key = keyed.key;
  if (auto base = base_key_of_shifted(key)) key = *base;
  std::string lower = detail::to_lower_full(key);
  std::optional<Modifier> key_modifier;
  if (lower == "shift") key_modifier = Modifier::shift;
  if (lower == "option") key_modifier = Modifier::option;
  if (lower == "command") key_modifier = Modifier::command;
  if (lower == "control") key_modifier = Modifier::control;
  if (key_modifier) {
    std::uint64_t own = modifier_flag(*key_modifier);
    return ModifierTap{.other_flags = keyed.flags() & ~own, .modifier = own};
  }
  if (auto code = mac_key_code(key))
    return KeyStep{.key_code = *code, .modifier_flags = keyed.flags()};
  return std::nullopt;
}

std::optional<std::vector<CaptureKeyStep>> capture_key_steps(std::span<const std::string> texts) {
  std::vector<CaptureKeyStep> steps;
  for (const CaptureChord& chord : parse_capture_chords(texts)) {
    auto step = capture_key_step(chord);
    if (!step) return std::nullopt;
    steps.push_back(*step);
  }
  return steps;
}

std::vector<CaptureKeyStep> chord_shortcut_keys(std::span<const std::string> texts) {
  if (texts.empty()) return {};
  auto steps = capture_key_steps(texts);
  if (steps && !steps->empty()) return *steps;
  ModifierTap shift_tap{.other_flags = 0, .modifier = kShiftFlag};
  return {shift_tap, shift_tap};
}

HoldKey chord_hold_key(std::span<const std::string> texts) {
  if (texts.empty()) return HoldNone{};
  std::vector<CaptureChord> chords = parse_capture_chords(texts);
  if (const Modifier* first = std::get_if<Modifier>(&chords.front())) {
    for (const CaptureChord& chord : chords) {
      const Modifier* bare = std::get_if<Modifier>(&chord);
      if (!bare || *bare != *first) return HoldNone{};
    }
    return HoldModifiers{.mask = modifier_flag(*first)};
  }
  const KeyedChord& keyed = std::get<KeyedChord>(chords.front());
  if (auto key_modifier = parse_modifier_name(keyed.key))
    return HoldModifiers{.mask = keyed.flags() | modifier_flag(*key_modifier)};
  if (auto code = mac_key_code(keyed.key))
    return HoldKeyCode{.key_code = *code, .modifier_flags = keyed.flags()};
  return HoldNone{};
}

bool has_modifier_prefix(std::string_view chord) {
  for (std::string_view prefix :
       {"Mod+", "Shift+", "Alt+", "Option+", "Ctrl+", "Control+", "Cmd+", "Command+", "Meta+"})
    if (chord.starts_with(prefix)) return true;
  return false;
}

std::optional<std::string_view> canonical_modifier_word(std::string_view key_name) {
  if (key_name == "Alt" || key_name == "Option") return "Option";
  if (key_name == "Meta") return "Command";
  if (key_name == "Control") return "Control";
  if (key_name == "Shift") return "Shift";
  return std::nullopt;
}

std::string chord_token_label(std::string_view chord) {
  if (auto label = modifier_label(chord)) return std::string(*label);
  std::string out;
  for (std::string_view part : detail::split_chord_keys(chord)) {
    if (!out.empty()) out += ' ';
    out += modifier_label(part).value_or(part);
  }
  return out;
}

std::string capture_chord_label(std::span<const std::string> chords, i18n::UiLanguage language) {
  if (chords.empty()) return i18n::i18n_translate(language, "capture.off");
  std::string out;
  for (const std::string& chord : chords) {
    if (!out.empty()) out += ' ';
    out += chord_token_label(chord);
  }
  return out;
}

}  // namespace kiv::keys
