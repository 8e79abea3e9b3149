#pragma once
// The keyboard of one X11 connection: the server's keymap and state through
// xkbcommon, compose sequences from the locale's compose table, and the
// turning of key codes into `KeyEvent`s.

#include <set>

#include "window/keyboard.h"
#include "x11_api.h"

namespace kiv::window::detail {

class Keyboard {
 public:
  // Reads the core keyboard's keymap and state from the server.
  static Result<Keyboard> create(const X11Libraries& libs, xcb_connection_t* connection);

  Keyboard(Keyboard&& other) noexcept;
  Keyboard& operator=(Keyboard&&) = delete;
  Keyboard(const Keyboard&) = delete;
  ~Keyboard();

  // After the server reported a new keymap.
  Result<void> reload(xcb_connection_t* connection);
  void update_state(uint32_t base_mods, uint32_t latched_mods, uint32_t locked_mods,
                    int32_t base_group, int32_t latched_group, int32_t locked_group);
  Modifiers modifiers() const;

  KeyEvent translate(uint32_t keycode, bool pressed, bool synthetic);
  // Keys held while the window lost focus are no longer held.
  void forget_held_keys();
  void reset_compose();

 private:
  Keyboard(const X11Libraries& libs, xkb_context* context) : m_libs(&libs), m_context(context) {}
  void release();

  const X11Libraries* m_libs;
  xkb_context* m_context = nullptr;
  int32_t m_device = -1;
  xkb_keymap* m_keymap = nullptr;
  xkb_state* m_state = nullptr;
  xkb_compose_table* m_compose_table = nullptr;
  xkb_compose_state* m_compose = nullptr;
  std::set<uint32_t> m_held;
};

}  // namespace kiv::window::detail
