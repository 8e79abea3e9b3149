#include "oskel/key_chord.h"

#include <array>
#include <ostream>

#include "oskel-motion/stop.h"

namespace oskel {
namespace {

constexpr std::array<ShortcutKey, 86> kKeys{{
    {19, "a"},         {20, "b"},        {21, "c"},          {22, "d"},
    {23, "e"},         {24, "f"},        {25, "g"},          {26, "h"},
    {27, "i"},         {28, "j"},        {29, "k"},          {30, "l"},
    {31, "m"},         {32, "n"},        {33, "o"},          {34, "p"},
    {35, "q"},         {36, "r"},        {37, "s"},          {38, "t"},
    {39, "u"},         {40, "v"},        {41, "w"},          {42, "x"},
    {43, "y"},         {44, "z"},        {5, "0"},           {6, "1"},
    {7, "2"},          {8, "3"},         {9, "4"},           {10, "5"},
    {11, "6"},         {12, "7"},        {13, "8"},          {14, "9"},
    {159, "f1"},       {160, "f2"},      {161, "f3"},        {162, "f4"},
    {163, "f5"},       {164, "f6"},      {165, "f7"},        {166, "f8"},
    {167, "f9"},       {168, "f10"},     {169, "f11"},       {170, "f12"},
    {171, "f13"},      {172, "f14"},     {173, "f15"},       {174, "f16"},
    {175, "f17"},      {176, "f18"},     {177, "f19"},       {178, "f20"},
    {179, "f21"},      {180, "f22"},     {181, "f23"},       {182, "f24"},
    {114, "escape"},   {57, "enter"},    {62, "space"},      {63, "tab"},
    {52, "backspace"}, {72, "delete"},   {76, "insert"},     {75, "home"},
    {73, "end"},       {78, "pageup"},   {77, "pagedown"},   {80, "left"},
    {81, "right"},     {82, "up"},       {79, "down"},       {45, "minus"},
    {15, "equal"},     {4, "comma"},     {46, "period"},     {49, "slash"},
    {48, "semicolon"}, {47, "quote"},    {2, "bracketleft"}, {3, "bracketright"},
    {1, "backslash"},  {0, "backquote"},
}};

struct NameMap {
  std::string_view name;
  std::string_view shown;
};

constexpr NameMap kLabels[] = {
    {"escape", "Esc"},     {"tab", "Tab"},
    {"home", "Home"},      {"end", "End"},
    {"enter", "Return"},   {"delete", "Delete"},
    {"insert", "Insert"},  {"space", "Space"},
    {"pageup", "Page Up"}, {"pagedown", "Page Down"},
    {"backspace", "⌫"},    {"up", "↑"},
    {"down", "↓"},         {"left", "←"},
    {"right", "→"},        {"minus", "-"},
    {"equal", "="},        {"comma", ","},
    {"period", "."},       {"slash", "/"},
    {"semicolon", ";"},    {"quote", "'"},
    {"bracketleft", "["},  {"bracketright", "]"},
    {"backslash", "\\"},   {"backquote", "`"},
};

constexpr NameMap kKeysyms[] = {
    {"up", "Up"},         {"down", "Down"},     {"left", "Left"},        {"right", "Right"},
    {"home", "Home"},     {"end", "End"},       {"pageup", "Prior"},     {"pagedown", "Next"},
    {"escape", "Escape"}, {"enter", "Return"},  {"tab", "Tab"},          {"backspace", "BackSpace"},
    {"delete", "Delete"}, {"insert", "Insert"}, {"quote", "apostrophe"}, {"backquote", "grave"},
};

struct ModifierName {
  ChordModifier modifier;
  std::string_view canonical;
  std::string_view label;
  std::string_view trigger;
};

// Canonical order of every written form: Ctrl, Alt, Shift, Super.
constexpr ModifierName kModifiers[] = {
    {ChordModifier::ctrl, "ctrl", "Ctrl", "CTRL"},
    {ChordModifier::alt, "alt", "Alt", "ALT"},
    {ChordModifier::shift, "shift", "Shift", "SHIFT"},
    {ChordModifier::super, "super", "Super", "LOGO"},
};

std::string_view lookup(std::span<const NameMap> table, std::string_view name) {
  for (const NameMap& row : table)
    if (row.name == name) return row.shown;
  return {};
}

bool names_function_key(std::string_view name) {
  return name.size() >= 2 && name[0] == 'f';
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::span<const ShortcutKey> shortcut_keys() {
  return kKeys;
}

std::string_view shortcut_key_name(std::uint8_t code) {
  for (const ShortcutKey& key : kKeys)
    if (key.code == code) return key.name;
  misuse_stop("validated physical shortcut key");
}

bool is_function_key(std::uint8_t code) {
  return names_function_key(shortcut_key_name(code));
}

std::string format_key_chord(KeyChord chord) {
  std::string_view name = shortcut_key_name(chord.key);
  std::string out;
  for (const ModifierName& m : kModifiers)
    if (chord.has(m.modifier)) out.append(m.canonical).push_back('+');
  out.append(name);
  return out;
}

std::ostream& operator<<(std::ostream& out, KeyChord chord) {
  return out << format_key_chord(chord);
}

std::vector<std::string> shortcut_label_parts(KeyChord chord) {
  std::string_view name = shortcut_key_name(chord.key);
  std::vector<std::string> parts;
  for (const ModifierName& m : kModifiers)
    if (chord.has(m.modifier)) parts.emplace_back(m.label);
  std::string label;
  if (std::string_view shown = lookup(kLabels, name); !shown.empty())
    label = shown;
  else if (names_function_key(name))
    label = ascii_upper(name);
  else
    label = name;
  // Every one-character label is ASCII; only the letters have a case.
  if (label.size() == 1) label = ascii_upper(label);
  parts.push_back(std::move(label));
  return parts;
}

std::string portal_trigger_text(KeyChord chord) {
  std::string_view name = shortcut_key_name(chord.key);
  std::string out;
  for (const ModifierName& m : kModifiers)
    if (chord.has(m.modifier)) out.append(m.trigger).push_back('+');
  if (std::string_view keysym = lookup(kKeysyms, name); !keysym.empty())
    out.append(keysym);
  else if (names_function_key(name))
    out.append(ascii_upper(name));
  else
    out.append(name);
  return out;
}

bool shortcut_matches(KeyChord chord, const ChordKeyEvent& event) {
  std::string_view name = shortcut_key_name(chord.key);
  bool ctrl = chord.has(ChordModifier::ctrl);
  if (event.shift != chord.has(ChordModifier::shift) ||
      event.alt != chord.has(ChordModifier::alt) ||
      event.super != chord.has(ChordModifier::super) || event.ctrl != ctrl || event.command != ctrl)
    return false;
  if (name.size() != 1) return false;
  switch (event.kind) {
    case KeyValueKind::text:
      return event.text.size() == 1 && ascii_lower(event.text[0]) == ascii_lower(name[0]);
    case KeyValueKind::character: {
      char32_t c = event.character;
      if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
      return c <= 127 && c == static_cast<unsigned char>(name[0]);
    }
    case KeyValueKind::other:
      return false;
  }
  return false;
}

}  // namespace oskel
