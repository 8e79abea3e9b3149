#include "kiv-keys/key_input_event.h"

#include <string>

#include "oskel/key_input.h"

namespace kiv::keys {

std::optional<BindingKeyEvent> binding_key_event(const oskel::KeyInput& key) {
  using oskel::KeyKind;
  BindingKeyEvent event;
  switch (key.value.kind) {
    case KeyKind::enter:
      event.key = "Enter";
      break;
    case KeyKind::backspace:
      event.key = "Backspace";
      break;
    case KeyKind::delete_forward:
      event.key = "Delete";
      break;
    case KeyKind::left:
      event.key = "ArrowLeft";
      break;
    case KeyKind::right:
      event.key = "ArrowRight";
      break;
    case KeyKind::up:
      event.key = "ArrowUp";
      break;
    case KeyKind::down:
      event.key = "ArrowDown";
      break;
    case KeyKind::home:
      event.key = "Home";
      break;
    case KeyKind::end:
      event.key = "End";
      break;
    case KeyKind::page_up:
      event.key = "PageUp";
      break;
    case KeyKind::page_down:
      event.key = "PageDown";
      break;
    case KeyKind::escape:
      event.key = "Escape";
      break;
    case KeyKind::tab:
      event.key = "Tab";
      break;
    case KeyKind::function:
      event.key = "F" + std::to_string(key.value.number);
      break;
    case KeyKind::text:
      event.key = std::string(key.value.text.reveal());
      break;
    case KeyKind::command: {
      const char32_t c = key.value.character;
      if (c >= 0x80) return std::nullopt;
      event.key = std::string(1, static_cast<char>(c));
      break;
    }
    case KeyKind::context_menu:
    case KeyKind::modifier:
      return std::nullopt;
  }
  event.shift = key.modifiers.shift != 0;
  event.mod = key.modifiers.cmd != 0;
  event.alt = key.modifiers.alt != 0;
  return event;
}

}  // namespace kiv::keys
