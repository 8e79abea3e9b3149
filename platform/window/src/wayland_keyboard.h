#pragma once
// The keyboard of one Wayland seat: the keymap the compositor sends as
// text, compiled into the shared xkbcommon translator. Key codes here are
// evdev codes, as the compositor sends them; repeats are the seat's timer.

#include <string_view>

#include "wayland_api.h"
#include "window/keyboard.h"
#include "xkb_translator.h"

namespace kiv::window::detail {

class WaylandKeyboard {
 public:
  explicit WaylandKeyboard(const XkbApi& k) : m_k(&k), m_xkb(k) {}

  // A keymap in xkb's text form; the old one stays when it does not compile.
  Result<void> set_keymap(std::string_view text);
  bool has_keymap() const { return m_xkb.has_keymap(); }
  void update_state(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    m_xkb.update_state(depressed, latched, locked, 0, 0, group);
  }
  Modifiers modifiers() const { return m_xkb.modifiers(); }
  // Whether the keymap lets the key repeat.
  bool repeats(uint32_t evdev) const { return m_xkb.repeats(evdev + kXkbOffset); }

  KeyEvent translate(uint32_t evdev, bool pressed, bool repeat);
  void reset_compose() { m_xkb.reset_compose(); }

 private:
  // xkb numbers keys as the evdev code plus 8, a leftover of X11.
  static constexpr uint32_t kXkbOffset = 8;

  const XkbApi* m_k;
  XkbTranslator m_xkb;
};

}  // namespace kiv::window::detail
