#pragma once
// A key as a window's key dispatch and the element key handlers see it: the
// key's value and the modifiers held when it went down, plus the packed
// signal that travels with raw key events. Key texts live in wiping storage.

#include <cstdint>
#include <string_view>

#include "base/secret_string.h"
#include "oskel/edit_action.h"

namespace oskel {

// Control sets both `cmd` and `ctrl` on this platform; scripted keys may set
// them apart.
struct KeyModifiers {
  uint8_t shift = 0, cmd = 0, alt = 0, ctrl = 0, logo = 0;
  bool any_command() const { return cmd || alt || ctrl || logo; }
  bool none() const { return !shift && !any_command(); }
  bool operator==(const KeyModifiers&) const = default;
};

enum class KeyKind : uint8_t {
  text,  // what a character key without Control types; Space gives " "
  enter,
  backspace,
  delete_forward,
  left,
  right,
  up,
  down,
  home,
  end,
  page_up,
  page_down,
  escape,
  tab,
  command,  // a character key with Control: its first character, A to Z lowered
  function,
  context_menu,
  modifier,  // from modifier tracking, never from a window event
};

struct KeyValue {
  KeyKind kind = KeyKind::escape;
  kiv::SecretString text;  // text
  char32_t character = 0;  // command
  uint8_t number = 0;      // function: 1 to 24
  uint8_t modifier = 0;    // modifier: the modifier key number
  uint8_t pressed = 0;     // modifier

  static KeyValue of(KeyKind kind) {
    KeyValue v;
    v.kind = kind;
    return v;
  }
  static KeyValue typed(std::string_view text) {
    KeyValue v;
    v.kind = KeyKind::text;
    v.text.assign(text);
    return v;
  }
  static KeyValue command_key(char32_t c) {
    KeyValue v;
    v.kind = KeyKind::command;
    v.character = c;
    return v;
  }
  static KeyValue function_key(uint8_t n) {
    KeyValue v;
    v.kind = KeyKind::function;
    v.number = n;
    return v;
  }
};

// Same kind and payload; modifiers are not compared.
bool key_value_eq(const KeyValue& a, const KeyValue& b);
// The kind's name ("Text", "PageDown", "Command"), as trace lines show keys.
std::string_view key_value_name(const KeyValue& value);

struct KeyInput {
  KeyValue value;
  KeyModifiers modifiers;
};

// One 64-bit word: bytes 0 to 4 the modifiers, 5 pressed, 6 repeat, 7 the
// physical key code (key form, byte 0 is 0 or 1); byte 0 = 2 with the new
// modifiers in bytes 1 to 5 (modifiers changed); byte 0 = 3 (cleared).
struct KeySignal {
  enum class Form : uint8_t { key, modifiers_changed, cleared };
  static constexpr uint8_t kEscapeCode = 114;

  uint64_t word = 0;

  static KeySignal key(KeyModifiers m, bool pressed, bool repeat, uint8_t code);
  static KeySignal modifiers_changed(KeyModifiers m);
  static KeySignal cleared();

  Form form() const;
  uint8_t byte(int n) const { return static_cast<uint8_t>(word >> (8 * n)); }
  bool pressed() const { return form() == Form::key && byte(5) != 0; }
  bool repeat() const { return form() == Form::key && byte(6) != 0; }
  uint8_t code() const { return byte(7); }
  KeyModifiers modifiers() const;
};

// What a text field's edit action makes of a key; none for a modifier key.
EditAction edit_action_from_key(const KeyInput& key);

}  // namespace oskel
