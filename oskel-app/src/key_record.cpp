/*
 * Translates window key events into the runtime's key records and delivers them. Each event yields
 * a key value with its modifiers, a single character where there is one, and the typed text. The
 * text is moved out of the event last, because the earlier steps still read it.
 */
#include "oskel-app/key_record.h"

#include "base/utf8.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/key_entry.h"

namespace oskel {

namespace {

namespace win = kiv::window;

// Keys without a kind here give nullopt, and Space and the function keys are handled before this
// is asked.
std::optional<KeyKind> named_kind(win::NamedKey key) {
  using N = win::NamedKey;
  switch (key) {
    case N::Enter:
      return KeyKind::enter;
    case N::Backspace:
      return KeyKind::backspace;
    case N::Delete:
      return KeyKind::delete_forward;
    case N::ArrowLeft:
      return KeyKind::left;
    case N::ArrowRight:
      return KeyKind::right;
    case N::ArrowUp:
      return KeyKind::up;
    case N::ArrowDown:
      return KeyKind::down;
    case N::Home:
      return KeyKind::home;
    case N::End:
      return KeyKind::end;
    case N::PageUp:
      return KeyKind::page_up;
    case N::PageDown:
      return KeyKind::page_down;
    case N::Escape:
      return KeyKind::escape;
    case N::Tab:
      return KeyKind::tab;
    case N::ContextMenu:
      return KeyKind::context_menu;
    default:
      return std::nullopt;
  }
}

// F1 to F24 as 1 to 24; 0 for every other key.
uint8_t function_number(win::NamedKey key) {
  // Relies on F1 to F24 standing in sequence in the enum: F3 is 2 past F1 and gives 3.
  const auto n = static_cast<int>(key) - static_cast<int>(win::NamedKey::F1);
  return n >= 0 && n < 24 ? static_cast<uint8_t>(n + 1) : 0;
}

}  // namespace

// Leaves the event without text, so anything else that needs the text must read it first.
input::KeyEvent key_event_record(kiv::window::KeyEvent& event) {
  input::KeyEvent record;
  if (event.text) {
    record.text.emplace(std::move(*event.text));  // wipes the event's buffer
    event.text.reset();
  }
  return record;
}

KeyModifiers key_modifiers(const win::Modifiers& held) {
  // Held control fills both the second and the fourth field of the result.
  const uint8_t control = held.control ? 1 : 0;
  return {held.shift ? uint8_t{1} : uint8_t{0}, control, held.alt ? uint8_t{1} : uint8_t{0},
          control, held.super ? uint8_t{1} : uint8_t{0}};
}

std::optional<KeyInput> key_input_of(const win::KeyEvent& event, const win::Modifiers& held) {
  const KeyModifiers modifiers = key_modifiers(held);
  const win::LogicalKey& logical = event.logical_key;
  if (logical.kind == win::LogicalKey::Kind::named) {
    // Tested before control, so Space stays typed text even in a control chord.
    if (logical.named == win::NamedKey::Space) return KeyInput{KeyValue::typed(" "), modifiers};
    if (const uint8_t n = function_number(logical.named))
      return KeyInput{KeyValue::function_key(n), modifiers};
    if (const auto kind = named_kind(logical.named))
      return KeyInput{KeyValue::of(*kind), modifiers};
    return std::nullopt;
  }
  if (logical.kind != win::LogicalKey::Kind::character) return std::nullopt;
  // A press types its text; a release names the key by its meaning.
  std::string_view text = logical.text;
  // A press without text therefore gives no key input, even when the logical key has a name.
  if (event.pressed) text = event.text ? std::string_view(*event.text) : std::string_view();
  if (text.empty()) return std::nullopt;
  if (held.control) {
    // Only the first code point counts, and ASCII capitals are lowered so that Shift or Caps Lock
    // does not change the command: 'A' (65) becomes 'a' (97).
    char32_t c = kiv::decode_utf8_step(text).code_point;
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
    return KeyInput{KeyValue::command_key(c), modifiers};
  }
  return KeyInput{KeyValue::typed(text), modifiers};
}

void deliver_window_key(WindowRuntimeCore& runtime, win::KeyEvent& event,
                        const win::Modifiers& held) {
  // Synthetic events never reach the runtime, but their text is still wiped.
  if (event.synthetic) {
    if (event.text) kiv::wipe_string(*event.text);
    return;
  }
  HostKey key;
  // Release is tested first, so the repeat flag matters only for presses.
  key.phase = !event.pressed ? HostKey::Phase::release
              : event.repeat ? HostKey::Phase::repeat
                             : HostKey::Phase::press;
  if (event.physical_key) key.code = static_cast<uint8_t>(*event.physical_key);
  key.modifiers = key_modifiers(held);
  key.key = key_input_of(event, held);
  if (event.logical_key.kind == win::LogicalKey::Kind::named &&
      event.logical_key.named == win::NamedKey::Space) {
    key.character = U' ';
  } else if (event.text && !event.text->empty()) {
    const kiv::Utf8Step first = kiv::decode_utf8_step(*event.text);
    // Set only when the whole text is one valid code point: "é" is 2 bytes long and decodes in 2,
    // while "ab" decodes 1 of 2 and leaves it unset.
    if (first.valid && first.length == event.text->size()) key.character = first.code_point;
  }
  key.text = std::move(key_event_record(event).text);  // takes and wipes the event's text
  host_key_entry(runtime, std::move(key));
}

}  // namespace oskel
