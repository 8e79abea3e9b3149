#include "oskel/key_input.h"

namespace oskel {

bool key_value_eq(const KeyValue& a, const KeyValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case KeyKind::text:
      return a.text.reveal() == b.text.reveal();
    case KeyKind::command:
      return a.character == b.character;
    case KeyKind::function:
      return a.number == b.number;
    case KeyKind::modifier:
      return a.modifier == b.modifier && a.pressed == b.pressed;
    default:
      return true;
  }
}

std::string_view key_value_name(const KeyValue& value) {
  static constexpr std::string_view kNames[] = {
      "Text",   "Enter", "Backspace", "Delete",   "Left",        "Right",
      "Up",     "Down",  "Home",      "End",      "PageUp",      "PageDown",
      "Escape", "Tab",   "Command",   "Function", "ContextMenu", "Modifier"};
  return kNames[static_cast<size_t>(value.kind)];
}

KeySignal KeySignal::key(KeyModifiers m, bool pressed, bool repeat, uint8_t code) {
  const uint8_t bytes[8] = {m.shift ? uint8_t{1} : uint8_t{0},
                            m.cmd,
                            m.alt,
                            m.ctrl,
                            m.logo,
                            pressed ? uint8_t{1} : uint8_t{0},
                            repeat ? uint8_t{1} : uint8_t{0},
                            code};
  KeySignal s;
  for (int n = 0; n < 8; ++n) s.word |= uint64_t{bytes[n]} << (8 * n);
  return s;
}

KeySignal KeySignal::modifiers_changed(KeyModifiers m) {
  const uint8_t bytes[6] = {2, m.shift, m.cmd, m.alt, m.ctrl, m.logo};
  KeySignal s;
  for (int n = 0; n < 6; ++n) s.word |= uint64_t{bytes[n]} << (8 * n);
  return s;
}

KeySignal KeySignal::cleared() {
  return KeySignal{3};
}

KeySignal::Form KeySignal::form() const {
  switch (byte(0)) {
    case 2:
      return Form::modifiers_changed;
    case 3:
      return Form::cleared;
    default:
      return Form::key;
  }
}

KeyModifiers KeySignal::modifiers() const {
  switch (form()) {
    case Form::key:
      return {byte(0), byte(1), byte(2), byte(3), byte(4)};
    case Form::modifiers_changed:
      return {byte(1), byte(2), byte(3), byte(4), byte(5)};
    case Form::cleared:
      break;
  }
  return {};
}

EditAction edit_action_from_key(const KeyInput& key) {
  EditAction a;
  const KeyValue& v = key.value;
  switch (v.kind) {
    case KeyKind::text:
      a.key = EditKey::insert;
      a.text = std::string(v.text.reveal());
      break;
    case KeyKind::command:
      a.key = EditKey::command;
      a.character = v.character;
      break;
    case KeyKind::function:
      a.key = EditKey::function;
      a.function = v.number;
      break;
    case KeyKind::modifier:
      a.key = EditKey::none;
      break;
    default:
      // The named kinds from Enter to ContextMenu keep the edit key's order.
      a.key = static_cast<EditKey>(static_cast<uint8_t>(v.kind) - 1);
      if (v.kind == KeyKind::context_menu) a.key = EditKey::context_menu;
      break;
  }
  a.shift = key.modifiers.shift;
  a.command = key.modifiers.cmd;
  a.alt = key.modifiers.alt;
  a.control = key.modifiers.ctrl;
  a.super = key.modifiers.logo;
  return a;
}

}  // namespace oskel
