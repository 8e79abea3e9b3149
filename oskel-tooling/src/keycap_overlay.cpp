/*
 * Turns input events into the short captions shown as keycaps and picks a dark or light look for
 * them. keycap_entry is the hub: it brings an event's modifiers into one ScriptModifiers form,
 * joins their symbols to a key symbol and says whether the caption is typed text. Physical codes
 * go through physical_key_symbol and logical keys through keycap_key_symbol, which share glyphs so
 * that one key looks alike from either source. focus_is_secure and window_background_tone read the
 * window's state and yield values that fit keycap_entry's secure_focus and keycaps_dark's
 * background. The functions keep no state between calls.
 */
#include "oskel-tooling/keycap_overlay.h"

#include <algorithm>

#include "base/utf8.h"
#include "oskel-motion/color.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel/input_overlay.h"

namespace oskel {

namespace {

using Kind = ScriptEventKind;

// Works byte by byte yet leaves UTF-8 intact, since the bytes of a multi-byte character are 0x80
// or above: "k" becomes "K" and "é" stays "é".
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// keycap_entry asks this before it looks up a symbol, so a code outside the shortcut table yields
// no cap.
bool known_key_code(std::uint8_t code) {
  const auto keys = shortcut_keys();
  return std::any_of(keys.begin(), keys.end(),
                     [code](const ShortcutKey& key) { return key.code == code; });
}

// A physical key code's symbol: the arrows and editing keys as the logical
// keys show them, the rest by name with its first letter upper-cased.
std::string physical_key_symbol(std::uint8_t code) {
  const std::string name(shortcut_key_name(code));
  static constexpr std::pair<std::string_view, std::string_view> kSymbols[] = {
      {"enter", "↩"},     {"backspace", "⌫"},   {"delete", "⌦"},       {"left", "←"},
      {"right", "→"},     {"up", "↑"},          {"down", "↓"},         {"home", "↖"},
      {"end", "↘"},       {"pageup", "⇞"},      {"pagedown", "⇟"},     {"escape", "⎋"},
      {"tab", "⇥"},       {"space", "␣"},       {"minus", "-"},        {"equal", "="},
      {"comma", ","},     {"period", "."},      {"slash", "/"},        {"semicolon", ";"},
      {"quote", "'"},     {"bracketleft", "["}, {"bracketright", "]"}, {"backslash", "\\"},
      {"backquote", "`"}, {"insert", "Ins"}};
  for (const auto& [key, symbol] : kSymbols)
    if (name == key) return std::string(symbol);
  return capitalize_first(name);
}

// A chord has one ctrl bit while ScriptModifiers keeps cmd and ctrl apart, so the bit fills both.
// The values are positional: shift, cmd, alt, ctrl, logo.
ScriptModifiers chord_modifiers(KeyChord chord) {
  const bool ctrl = chord.has(ChordModifier::ctrl);
  return {chord.has(ChordModifier::shift), ctrl, chord.has(ChordModifier::alt), ctrl,
          chord.has(ChordModifier::super)};
}

ScriptModifiers word_modifiers(const KeyModifiers& m) {
  return {m.shift != 0, m.cmd != 0, m.alt != 0, m.ctrl != 0, m.logo != 0};
}

}  // namespace

// The order is fixed whatever was pressed first. Cmd and Ctrl share one symbol, so a chord that
// sets both still prints it once: Ctrl with Shift gives "⌃⇧". Nothing held gives an empty string.
std::string keycap_modifier_symbols(const ScriptModifiers& held) {
  std::string out;
  if (held.cmd || held.ctrl) out += "⌃";
  if (held.alt) out += "⌥";
  if (held.shift) out += "⇧";
  if (held.logo) out += "⌘";
  return out;
}

// An empty result means there is nothing to print, as for a modifier pressed alone; keycap_entry
// relies on that to drop the event.
std::string keycap_key_symbol(const KeyValue& key) {
  switch (key.kind) {
    case KeyKind::enter:
      return "↩";
    case KeyKind::backspace:
      return "⌫";
    case KeyKind::delete_forward:
      return "⌦";
    case KeyKind::left:
      return "←";
    case KeyKind::right:
      return "→";
    case KeyKind::up:
      return "↑";
    case KeyKind::down:
      return "↓";
    case KeyKind::home:
      return "↖";
    case KeyKind::end:
      return "↘";
    case KeyKind::page_up:
      return "⇞";
    case KeyKind::page_down:
      return "⇟";
    case KeyKind::escape:
      return "⎋";
    case KeyKind::tab:
      return "⇥";
    case KeyKind::context_menu:
      return "≣";
    case KeyKind::function:
      return "F" + std::to_string(key.number);
    case KeyKind::command: {
      // A plain space would leave the cap looking blank.
      if (key.character == U' ') return "␣";
      std::string text;
      kiv::append_utf8(text, key.character);
      return upper_ascii(std::move(text));
    }
    case KeyKind::text: {
      const std::string_view text = key.text.reveal();
      return text == " " ? "␣" : std::string(text);
    }
    case KeyKind::modifier:
      return {};
  }
  return {};
}

// With Ctrl and Shift on the enter key this gives "⌃⇧↩".
std::string keycap_chord_caption(KeyChord chord) {
  return keycap_modifier_symbols(chord_modifiers(chord)) + physical_key_symbol(chord.key);
}

// No entry means no cap: releases, unknown codes, events without a key, modifiers alone and other
// event kinds end that way. The entry's second value is true for typed text and false for
// shortcuts and named keys.
std::optional<KeycapEntry> keycap_entry(const ScriptEvent& event, bool secure_focus) {
  switch (event.kind) {
    case Kind::shortcut:
      return KeycapEntry{keycap_chord_caption(event.chord), false};
    case Kind::key_state: {
      const KeySignal signal{event.word};
      if (!signal.pressed() || !known_key_code(signal.code())) return std::nullopt;
      return KeycapEntry{keycap_modifier_symbols(word_modifiers(signal.modifiers())) +
                             physical_key_symbol(signal.code()),
                         false};
    }
    case Kind::key:
    case Kind::key_with_code: {
      if (!event.key) return std::nullopt;
      // The word tells press from release for key_with_code alone; a plain key event counts as a
      // press.
      if (event.kind == Kind::key_with_code && !KeySignal{event.word}.pressed())
        return std::nullopt;
      const KeyValue& key = *event.key;
      const ScriptModifiers& m = event.modifiers;
      // A character typed with at most Shift held is text: typing grows one
      // caption, and a secure field's characters show as bullets.
      if (key.kind == KeyKind::text && !(m.cmd || m.ctrl || m.alt || m.logo))
        return KeycapEntry{
            secure_focus ? secure_caption_text(key.text.reveal()) : std::string(key.text.reveal()),
            true};
      // Text reaches this point when a modifier besides Shift is held, and is then captioned as a
      // shortcut: "a" with Alt gives "⌥a".
      std::string symbol = keycap_key_symbol(key);
      if (symbol.empty()) return std::nullopt;
      return KeycapEntry{keycap_modifier_symbols(m) + symbol, false};
    }
    default:
      return std::nullopt;
  }
}

// The focused path may name a node that is not in the tree; that counts as not secure, as does
// having no focus.
bool focus_is_secure(const WindowRuntimeCore& runtime) {
  if (!runtime.focus.focused_path) return false;
  const auto index = node_by_key(runtime, *runtime.focus.focused_path);
  if (!index) return false;
  const RetainedNode& node = runtime.tree.nodes[*index];
  return (node.text && node.text->secure) || (node.edit && node.edit->secure);
}

// Tone::none means the background cannot be judged, and keycaps_dark then goes by the appearance.
Tone window_background_tone(const WindowRuntimeCore& window) {
  if (window.window.transparent_background || window.tree.nodes.empty()) return Tone::none;
  // In the playground the stage's background is the window's.
  const RetainedNode& root = window.tree.nodes[playground_stage_node(window).value_or(0)];
  const Color& fill = root.appearance.fill;
  // The node's own fill is the fallback when no animated colour exists. It is decoded first
  // because the luminance weights below apply to linear light; alpha is not gamma-encoded and
  // passes as it is.
  const Rgba c =
      animated_color_or(window.motion, root.node_id, prop::kFillColor,
                        {srgb_decode(fill.r), srgb_decode(fill.g), srgb_decode(fill.b), fill.a});
  // A see-through background takes the tone of whatever lies behind it.
  if (!(c[3] > 0.5f)) return Tone::none;
  // The limit is in linear light, so it sits above the middle grey of sRGB: a grey of 0.5 decodes
  // to about 0.21 and is dark, one of 0.6 to about 0.32 and is light.
  const float luminance = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
  return luminance < 0.25f ? Tone::dark : Tone::light;
}

bool keycaps_dark(Tone background, bool dark_appearance) {
  return background == Tone::none ? dark_appearance : background == Tone::dark;
}

}  // namespace oskel
