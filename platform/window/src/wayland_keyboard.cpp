/*
 * Compiles the compositor's keymap text and translates its key codes through xkbcommon. Keymap and
 * state are both built before replace_keymap is called, so a failure on the way leaves the
 * translator untouched.
 */
#include "wayland_keyboard.h"

#include <string>

namespace kiv::window::detail {

Result<void> WaylandKeyboard::set_keymap(std::string_view text) {
  const auto& k = *m_k;
  if (!m_xkb.context()) return fail(ErrorKind::internal, "xkbcommon could not make a context");
  // The compositor's buffer may end with a NUL byte or not.
  std::string owned(text.substr(0, text.find('\0')));
  xkb_keymap* keymap = k.xkb_keymap_new_from_string(
      m_xkb.context(), owned.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return fail(ErrorKind::parse, "xkbcommon could not compile the compositor's keymap");
  xkb_state* state = k.xkb_state_new(keymap);
  if (!state) {
    k.xkb_keymap_unref(keymap);
    return fail(ErrorKind::internal, "xkbcommon could not make a keyboard state");
  }
  m_xkb.replace_keymap(keymap, state);
  return {};
}

KeyEvent WaylandKeyboard::translate(uint32_t evdev, bool pressed, bool repeat) {
  // Evdev code 30, for example, is looked up as xkb code 38.
  KeyEvent event = m_xkb.translate(evdev + kXkbOffset, pressed);
  event.repeat = repeat;
  return event;
}

}  // namespace kiv::window::detail
