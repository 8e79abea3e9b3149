#pragma once
// Shortcuts are stored, compared and shown as text. Two dialects share one
// grammar: capture chords (global triggers, "Control+Option+V", bare modifiers
// for double-taps) and binding chords (in-app keys, "Mod+K", "Shift+ArrowDown").

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kiv-i18n/ui_language.h"

namespace kiv::keys {

// ---- capture dialect ------------------------------------------------------

enum class Modifier : std::uint8_t { command, control, option, shift };

// Modifier bits of a key event's 64-bit flags word, laid out as the Quartz
// event flags so stored and watched codes agree across platforms.
inline constexpr std::uint64_t kShiftFlag = 1ull << 17;
inline constexpr std::uint64_t kControlFlag = 1ull << 18;
inline constexpr std::uint64_t kOptionFlag = 1ull << 19;
inline constexpr std::uint64_t kCommandFlag = 1ull << 20;
inline constexpr std::uint64_t kModifierMask =
    kShiftFlag | kControlFlag | kOptionFlag | kCommandFlag;

std::uint64_t modifier_flag(Modifier modifier);

struct KeyedChord {
  std::string key;
  bool option = false;
  bool control = false;
  bool command = false;
  bool shift = false;

  std::uint64_t flags() const;
  bool operator==(const KeyedChord&) const = default;
};

using CaptureChord = std::variant<Modifier, KeyedChord>;

struct KeyStep {
  std::uint16_t key_code = 0;
  std::uint64_t modifier_flags = 0;
  bool operator==(const KeyStep&) const = default;
};
struct ModifierTap {
  std::uint64_t other_flags = 0;
  std::uint64_t modifier = 0;
  bool operator==(const ModifierTap&) const = default;
};
using CaptureKeyStep = std::variant<KeyStep, ModifierTap>;

struct HoldNone {
  bool operator==(const HoldNone&) const = default;
};
struct HoldKeyCode {
  std::uint16_t key_code = 0;
  std::uint64_t modifier_flags = 0;
  bool operator==(const HoldKeyCode&) const = default;
};
struct HoldModifiers {
  std::uint64_t mask = 0;
  bool operator==(const HoldModifiers&) const = default;
};
using HoldKey = std::variant<HoldNone, HoldKeyCode, HoldModifiers>;

std::optional<Modifier> parse_modifier_name(std::string_view word);
std::optional<std::string_view> modifier_label(std::string_view word);
// The tokens of a chord text cut at every "+" (empty ones included), modifier
// names in their display form ("Super", "Ctrl", "Alt", "⇧"), others as
// written. A "+" left as the whole rest is the plus key itself, as the
// recorder stores it ("Control++"): cut there too it would show as two empty
// keys. Each token is cut and named only when the walk reaches it, so a
// caller that needs the first few reads no further.
class ChordDisplayTokens {
 public:
  class iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(std::string_view chord) : m_rest(chord) { cut(); }
    std::string_view operator*() const { return modifier_label(m_token).value_or(m_token); }
    iterator& operator++() {
      if (m_last) {
        m_done = true;
      } else {
        cut();
      }
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(std::default_sentinel_t) const { return m_done; }

   private:
    void cut() {
      const std::size_t plus = m_rest == "+" ? std::string_view::npos : m_rest.find('+');
      m_last = plus == std::string_view::npos;
      m_token = m_rest.substr(0, plus);
      m_rest = m_last ? std::string_view{} : m_rest.substr(plus + 1);
    }
    std::string_view m_rest;
    std::string_view m_token;
    bool m_last = false;
    bool m_done = false;
  };

  explicit ChordDisplayTokens(std::string_view chord) : m_chord(chord) {}
  iterator begin() const { return iterator(m_chord); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view m_chord;
};

ChordDisplayTokens chord_display_tokens(std::string_view chord);
std::vector<CaptureChord> parse_capture_chords(std::span<const std::string> texts);
std::optional<std::uint16_t> mac_key_code(std::string_view key);
std::optional<CaptureKeyStep> capture_key_step(const CaptureChord& chord);
std::optional<std::vector<CaptureKeyStep>> capture_key_steps(std::span<const std::string> texts);
std::vector<CaptureKeyStep> chord_shortcut_keys(std::span<const std::string> texts);
HoldKey chord_hold_key(std::span<const std::string> texts);
bool has_modifier_prefix(std::string_view chord);
std::optional<std::string_view> canonical_modifier_word(std::string_view key_name);

// ---- binding dialect ------------------------------------------------------

enum class BindingModifier : std::uint8_t { control, shift, alt, mod };

struct BindingChord {
  std::string key;
  bool shift = false;
  bool mod = false;
  bool alt = false;
  bool control = false;
  bool operator==(const BindingChord&) const = default;
};

// A key event as a window delivers it: named keys ("Enter", "ArrowUp", ...) or
// the typed character, with the four binding modifiers.
struct BindingKeyEvent {
  std::string key;
  bool shift = false;
  bool mod = false;
  bool alt = false;
  bool control = false;
};

std::optional<BindingModifier> parse_binding_modifier(std::string_view word);
std::string normalize_key_name(std::string_view key);
BindingChord parse_binding_chord(std::string_view text);
std::string format_binding_chord(const BindingChord& chord);
std::string normalize_binding_chord(std::string_view text);
bool binding_chord_matches(std::string_view chord, const BindingKeyEvent& event);
std::optional<std::string> binding_chord_from_event(const BindingKeyEvent& event);
std::optional<std::string> base_key_of_shifted(std::string_view key);
std::string chord_display_label(std::string_view chord);
// One chord as the hints show it: "Ctrl Alt V", "⇧".
std::string chord_token_label(std::string_view chord);
// "⇧ ⇧", "Ctrl Alt V", or the translation of "capture.off" for no chords.
std::string capture_chord_label(std::span<const std::string> chords, i18n::UiLanguage language);

}  // namespace kiv::keys
