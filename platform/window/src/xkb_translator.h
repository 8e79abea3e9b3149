#pragma once
// The xkbcommon side of a keyboard, whichever display server sends the
// keymap: the keymap and its state, compose sequences from the locale's
// compose table, and the turning of key presses into `KeyEvent`s. Each
// backend loads the keymap its own way and tells repeats its own way.

#include "window/keyboard.h"
#include "xkb_api.h"

namespace kiv::window::detail {

class XkbTranslator {
 public:
  // Without a context (xkbcommon could not make one) no keymap can be made;
  // without a compose table there are no compose sequences.
  explicit XkbTranslator(const XkbApi& k);
  XkbTranslator(XkbTranslator&& other) noexcept;
  XkbTranslator& operator=(XkbTranslator&&) = delete;
  XkbTranslator(const XkbTranslator&) = delete;
  XkbTranslator& operator=(const XkbTranslator&) = delete;
  ~XkbTranslator();

  xkb_context* context() const { return m_context; }
  // Takes over a keymap and its state, dropping the previous pair.
  void replace_keymap(xkb_keymap* keymap, xkb_state* state);
  bool has_keymap() const { return m_state != nullptr; }

  void update_state(uint32_t base_mods, uint32_t latched_mods, uint32_t locked_mods,
                    xkb_layout_index_t base_group, xkb_layout_index_t latched_group,
                    xkb_layout_index_t locked_group);
  Modifiers modifiers() const;
  // Whether the keymap lets the key repeat.
  bool repeats(xkb_keycode_t keycode) const;

  // A press or release of the key with this xkb key code (the evdev code
  // plus 8, as X11 numbers keys). Repeats and synthetic keys are for the
  // caller to mark.
  KeyEvent translate(xkb_keycode_t keycode, bool pressed);
  void reset_compose();

 private:
  const XkbApi* m_k;
  xkb_context* m_context = nullptr;
  xkb_keymap* m_keymap = nullptr;
  xkb_state* m_state = nullptr;
  xkb_compose_table* m_compose_table = nullptr;
  xkb_compose_state* m_compose = nullptr;
};

}  // namespace kiv::window::detail
