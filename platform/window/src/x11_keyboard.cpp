/*
 * Reads the server's keymap and state into the key translator, keeps that state current and turns
 * keycodes into key events. create runs reload once; a later reload swaps the keymap in place.
 * Both translate paths share the set of held keys, from which repeats are recognised. The state
 * last given to update_state is remembered, so that a translation in an event's own state can be
 * undone afterwards.
 */
#include "x11_keyboard.h"

namespace kiv::window::detail {

Result<Keyboard> Keyboard::create(const X11Libraries& libs, xcb_connection_t* connection) {
  uint16_t major = 0, minor = 0;
  uint8_t event_base = 0, error_base = 0;
  if (!libs.kx.xkb_x11_setup_xkb_extension(
          connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &event_base, &error_base))
    return fail(ErrorKind::unsupported, "the X server lacks the XKEYBOARD extension");
  Keyboard keyboard(libs);
  if (!keyboard.m_xkb.context())
    return fail(ErrorKind::internal, "xkbcommon could not make a context");
  KIV_TRY(keyboard.reload(connection));
  return keyboard;
}

Result<void> Keyboard::reload(xcb_connection_t* connection) {
  const auto& kx = m_libs->kx;
  int32_t device = kx.xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) return fail(ErrorKind::unsupported, "the X server names no core keyboard");
  xkb_keymap* keymap = kx.xkb_x11_keymap_new_from_device(m_xkb.context(), connection, device,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return fail(ErrorKind::parse, "xkbcommon could not read the X server's keymap");
  xkb_state* state = kx.xkb_x11_state_new_from_device(keymap, connection, device);
  if (!state) {
    // replace_keymap is not reached on this path, so the new keymap has to be released here. The
    // translator goes on with the keymap and state it had.
    m_libs->k.xkb_keymap_unref(keymap);
    return fail(ErrorKind::parse, "xkbcommon could not read the X server's keyboard state");
  }
  m_xkb.replace_keymap(keymap, state);
  return {};
}

void Keyboard::update_state(uint32_t base_mods, uint32_t latched_mods, uint32_t locked_mods,
                            int32_t base_group, int32_t latched_group, int32_t locked_group) {
  m_reported =
      ReportedState{base_mods, latched_mods, locked_mods, base_group, latched_group, locked_group};
  m_xkb.update_state(base_mods, latched_mods, locked_mods,
                     static_cast<xkb_layout_index_t>(base_group),
                     static_cast<xkb_layout_index_t>(latched_group),
                     static_cast<xkb_layout_index_t>(locked_group));
}

KeyEvent Keyboard::translate(uint32_t keycode, bool pressed, bool synthetic) {
  KeyEvent event = m_xkb.translate(keycode, pressed);
  event.synthetic = synthetic;
  if (pressed) {
    // insert tells whether the keycode was new: a second press with no release between them gives
    // repeat = true.
    event.repeat = !m_held.insert(keycode).second;
  } else {
    m_held.erase(keycode);
  }
  return event;
}

KeyEvent Keyboard::translate_in_event_state(uint32_t keycode, bool pressed, bool synthetic,
                                            uint32_t event_state) {
  // Before the first update_state there is no state to split or to put back, so the translator's
  // current one serves.
  if (!m_reported) return translate(keycode, pressed, synthetic);
  const ReportedState r = *m_reported;
  // The eight core modifiers are xkbcommon's first eight; the group sits in
  // bits 13 and 14. Latched and locked ones stay what they were where the
  // event has them.
  const uint32_t mods = event_state & 0xffu;
  // The event carries the effective group, for example 0x2000 >> 13 = 1. It is passed whole as the
  // locked group, with base and latched at 0, because xkbcommon adds the three.
  const auto group = static_cast<xkb_layout_index_t>((event_state >> 13) & 3u);
  // Each modifier of the event goes into one set only. With mods 0x03 and 0x02 reported as locked,
  // locked is 0x02 and base 0x01.
  const uint32_t locked = r.locked_mods & mods, latched = r.latched_mods & mods & ~locked;
  m_xkb.update_state(mods & ~(locked | latched), latched, locked, 0u, 0u, group);
  KeyEvent event = translate(keycode, pressed, synthetic);
  // Back to the reported state, or modifiers() and later translations would see this event's.
  m_xkb.update_state(r.base_mods, r.latched_mods, r.locked_mods,
                     static_cast<xkb_layout_index_t>(r.base_group),
                     static_cast<xkb_layout_index_t>(r.latched_group),
                     static_cast<xkb_layout_index_t>(r.locked_group));
  return event;
}

}  // namespace kiv::window::detail
