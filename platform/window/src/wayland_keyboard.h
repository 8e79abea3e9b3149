#pragma once
// The keyboard of one Wayland seat: the keymap the compositor sends, its
// state through xkbcommon, compose sequences from the locale's compose
// table, and the turning of key codes into `KeyEvent`s.

#include <set>
#include <string_view>

#include "wayland_api.h"
#include "window/keyboard.h"

namespace kiv::window::detail {

class WaylandKeyboard {
 public:
  explicit WaylandKeyboard(const WaylandXkbApi& k);
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;
  ~WaylandKeyboard();

  // A keymap in xkb's text form; the old one stays when it does not compile.
  Result<void> set_keymap(std::string_view text);
  bool has_keymap() const { return m_state != nullptr; }
  void update_state(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  Modifiers modifiers() const;
  // Whether the keymap lets the key (an evdev code) repeat.
  bool repeats(uint32_t evdev) const;

  KeyEvent translate(uint32_t evdev, bool pressed, bool repeat);
  void reset_compose();

 private:
  const WaylandXkbApi* m_k;
  xkb_context* m_context = nullptr;
  xkb_keymap* m_keymap = nullptr;
  xkb_state* m_state = nullptr;
  xkb_compose_table* m_compose_table = nullptr;
  xkb_compose_state* m_compose = nullptr;
};

}  // namespace kiv::window::detail
