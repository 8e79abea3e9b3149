#pragma once
// The keyboard of one X11 connection: the server's keymap and state, read
// through libxkbcommon-x11 into the shared xkbcommon translator, and which
// keys are held, since the server marks no repeats.

#include <optional>
#include <set>

#include "window/keyboard.h"
#include "x11_api.h"
#include "xkb_translator.h"

namespace kiv::window::detail {

class Keyboard {
 public:
  // Reads the core keyboard's keymap and state from the server.
  static Result<Keyboard> create(const X11Libraries& libs, xcb_connection_t* connection);

  // After the server reported a new keymap.
  Result<void> reload(xcb_connection_t* connection);
  void update_state(uint32_t base_mods, uint32_t latched_mods, uint32_t locked_mods,
                    int32_t base_group, int32_t latched_group, int32_t locked_group);
  Modifiers modifiers() const { return m_xkb.modifiers(); }

  KeyEvent translate(uint32_t keycode, bool pressed, bool synthetic);
  // As translate, in the modifiers and group that the key event itself
  // carries (the core state bits): an event can reach the window after the
  // state changes that followed it were already read.
  KeyEvent translate_in_event_state(uint32_t keycode, bool pressed, bool synthetic,
                                    uint32_t event_state);
  // Keys held while the window lost focus are no longer held.
  void forget_held_keys() { m_held.clear(); }
  void reset_compose() { m_xkb.reset_compose(); }

 private:
  explicit Keyboard(const X11Libraries& libs) : m_libs(&libs), m_xkb(libs.k) {}

  struct ReportedState {
    uint32_t base_mods, latched_mods, locked_mods;
    int32_t base_group, latched_group, locked_group;
  };

  const X11Libraries* m_libs;
  XkbTranslator m_xkb;
  std::set<uint32_t> m_held;
  // The state as the server last reported it.
  std::optional<ReportedState> m_reported;
};

}  // namespace kiv::window::detail
