#pragma once
// Shortcut chords: one physical key from a fixed table of 86 plus a set of
// modifiers. The codes are this system's own numbers (the X11 backend maps
// them to X key codes) and travel between threads as two bytes. From a chord
// come its canonical text ("ctrl+shift+k"), its display labels ("Ctrl",
// "Shift", "K"), the portal's trigger text ("CTRL+SHIFT+k") and the test
// whether a window's key event presses it; `parse_key_name` turns a chord
// text back into a chord. All pure; a key code outside the table is a broken
// invariant and stops the program.

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace oskel {

enum class ChordModifier : std::uint8_t { ctrl = 1, alt = 2, shift = 4, super = 8 };

struct KeyChord {
  std::uint8_t key = 0;        // a code of `shortcut_keys`
  std::uint8_t modifiers = 0;  // `ChordModifier` bits; the upper four are 0

  bool has(ChordModifier modifier) const {
    return (modifiers & static_cast<std::uint8_t>(modifier)) != 0;
  }
  bool operator==(const KeyChord&) const = default;
};

// Stored in the key field of a record whose optional chord holds none.
inline constexpr std::uint8_t kNoShortcutKey = 255;

struct ShortcutKey {
  std::uint8_t code = 0;
  std::string_view name;  // lower-case ASCII
};

// The 86 keys a chord may use, in table order.
std::span<const ShortcutKey> shortcut_keys();

std::string_view shortcut_key_name(std::uint8_t code);
// "f1" to "f24".
bool is_function_key(std::uint8_t code);

std::string format_key_chord(KeyChord chord);
// Writes the canonical text, so a chord prints the same in any message.
std::ostream& operator<<(std::ostream& out, KeyChord chord);
std::vector<std::string> shortcut_label_parts(KeyChord chord);
std::string portal_trigger_text(KeyChord chord);

// A key event as a window's key dispatch delivers it: the key value is a
// produced text, a single character, or another kind of key (named, dead…).
enum class KeyValueKind : std::uint8_t { text, character, other };
struct ChordKeyEvent {
  KeyValueKind kind = KeyValueKind::other;
  std::string_view text;   // for `text`
  char32_t character = 0;  // for `character`
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool command = false;
  bool super = false;
};

// True when the event presses the chord. Only chords on the one-character
// keys ("a" to "z", "0" to "9") can match. Allocates nothing.
bool shortcut_matches(KeyChord chord, const ChordKeyEvent& event);

// A chord text that does not parse; carries the whole input.
struct KeyNameError {
  std::string text;
  bool operator==(const KeyNameError&) const = default;
};

// "Ctrl+Shift+PageDown", "cmd+c", "option+spacebar", "f24": modifier words,
// then exactly one key name or alias, joined by "+".
std::expected<KeyChord, KeyNameError> parse_key_name(std::string_view text);

}  // namespace oskel
