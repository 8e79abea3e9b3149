/*
 * Maps key codes and named keys to their spelled names and sorts window events into input and the
 * rest. The name tables are expanded from the key list macros, so the strings follow those lists.
 */
#include <iterator>

#include "window/events.h"
#include "window/keyboard.h"

namespace kiv::window {

namespace {

#define KIV_WINDOW_NAME(name) #name,
// An entry's position is its lookup index, so the list must keep the order of the enum's values.
constexpr const char* kKeyCodeNames[] = {KIV_WINDOW_KEY_CODES(KIV_WINDOW_NAME)};
constexpr const char* kNamedKeyNames[] = {KIV_WINDOW_NAMED_KEYS(KIV_WINDOW_NAME)};
#undef KIV_WINDOW_NAME

}  // namespace

std::string_view key_code_name(KeyCode code) {
  auto index = static_cast<size_t>(code);
  // A value past the table, or a negative one turned huge by the cast, gets the fallback name.
  return index < std::size(kKeyCodeNames) ? kKeyCodeNames[index] : "Unidentified";
}

std::string_view named_key_name(NamedKey key) {
  auto index = static_cast<size_t>(key);
  return index < std::size(kNamedKeyNames) ? kNamedKeyNames[index] : "Unidentified";
}

// An alternative not listed here counts as no input, so a new kind of input event must be added by
// hand.
bool is_input_event(const WindowEventData& event) {
  return std::holds_alternative<KeyboardInput>(event) ||
         std::holds_alternative<ModifiersChanged>(event) || std::holds_alternative<Ime>(event) ||
         std::holds_alternative<CursorMoved>(event) || std::holds_alternative<CursorLeft>(event) ||
         std::holds_alternative<MouseWheel>(event) || std::holds_alternative<MouseInput>(event) ||
         std::holds_alternative<PinchGesture>(event) ||
         std::holds_alternative<RotationGesture>(event);
}

}  // namespace kiv::window
