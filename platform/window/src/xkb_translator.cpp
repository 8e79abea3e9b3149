/*
 * Turns xkb key codes into KeyEvents using a keymap state, the locale's compose table and the key
 * tables. The backend installs a keymap with its state and forwards modifier and layout changes;
 * translation then reads that state without changing it. Compose progress is the one thing a key
 * press alters here, so presses must be passed in the order they happen. The context, keymap,
 * state or compose objects may be null, and the methods then do less instead of failing.
 */
#include "xkb_translator.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "key_tables.h"

namespace kiv::window::detail {

namespace {

// xkb numbers keys as the evdev code plus 8, a leftover of X11.
constexpr xkb_keycode_t kEvdevOffset = 8;

std::string keysym_text(const XkbApi& k, xkb_keysym_t keysym) {
  char buffer[64];
  int size = k.xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
  // The size counts the closing NUL, so "a" gives 2. It is 0 for a keysym without text and
  // negative when the buffer is too small.
  if (size <= 1) return {};
  return std::string(buffer, static_cast<size_t>(size - 1));
}

// The locale whose compose table applies: the usual precedence of the
// locale variables, "C" when none is set.
const char* compose_locale() {
  // An empty variable counts as unset: with LC_ALL="" and only LANG="de_DE.UTF-8" besides, LANG
  // decides.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "C";
}

}  // namespace

XkbTranslator::XkbTranslator(const XkbApi& k) : m_k(&k) {
  m_context = k.xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!m_context) return;
  m_compose_table = k.xkb_compose_table_new_from_locale(m_context, compose_locale(),
                                                        XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (m_compose_table)
    m_compose = k.xkb_compose_state_new(m_compose_table, XKB_COMPOSE_STATE_NO_FLAGS);
}

// The pointers taken are nulled so that only one object releases them. `m_k` stays in `other`,
// whose destructor still dereferences it.
XkbTranslator::XkbTranslator(XkbTranslator&& other) noexcept
    : m_k(other.m_k),
      m_context(std::exchange(other.m_context, nullptr)),
      m_keymap(std::exchange(other.m_keymap, nullptr)),
      m_state(std::exchange(other.m_state, nullptr)),
      m_compose_table(std::exchange(other.m_compose_table, nullptr)),
      m_compose(std::exchange(other.m_compose, nullptr)) {}

XkbTranslator::~XkbTranslator() {
  const auto& k = *m_k;
  if (m_compose) k.xkb_compose_state_unref(m_compose);
  if (m_compose_table) k.xkb_compose_table_unref(m_compose_table);
  if (m_state) k.xkb_state_unref(m_state);
  if (m_keymap) k.xkb_keymap_unref(m_keymap);
  if (m_context) k.xkb_context_unref(m_context);
}

// The caller hands over its own reference to each object. Two nulls leave no keymap, and translate
// then fills in only the physical key.
void XkbTranslator::replace_keymap(xkb_keymap* keymap, xkb_state* state) {
  if (m_state) m_k->xkb_state_unref(m_state);
  if (m_keymap) m_k->xkb_keymap_unref(m_keymap);
  m_keymap = keymap;
  m_state = state;
}

void XkbTranslator::update_state(uint32_t base_mods, uint32_t latched_mods, uint32_t locked_mods,
                                 xkb_layout_index_t base_group, xkb_layout_index_t latched_group,
                                 xkb_layout_index_t locked_group) {
  if (m_state)
    m_k->xkb_state_update_mask(m_state, base_mods, latched_mods, locked_mods, base_group,
                               latched_group, locked_group);
}

Modifiers XkbTranslator::modifiers() const {
  if (!m_state) return {};
  auto active = [&](const char* name) {
    // The result is -1 when the keymap has no modifier of that name, which counts as not active.
    return m_k->xkb_state_mod_name_is_active(m_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  return {active(XKB_MOD_NAME_SHIFT), active(XKB_MOD_NAME_CTRL), active(XKB_MOD_NAME_ALT),
          active(XKB_MOD_NAME_LOGO)};
}

bool XkbTranslator::repeats(xkb_keycode_t keycode) const {
  return m_keymap && m_k->xkb_keymap_key_repeats(m_keymap, keycode) != 0;
}

void XkbTranslator::reset_compose() {
  if (m_compose) m_k->xkb_compose_state_reset(m_compose);
}

KeyEvent XkbTranslator::translate(xkb_keycode_t keycode, bool pressed) {
  const auto& k = *m_k;
  KeyEvent event;
  event.native_code = keycode;
  event.pressed = pressed;
  // Key code 38 becomes evdev 30. Below 8 the unsigned subtraction would wrap around.
  if (keycode >= kEvdevOffset) event.physical_key = key_code_from_evdev(keycode - kEvdevOffset);
  if (!m_state) return event;

  xkb_keysym_t keysym = k.xkb_state_key_get_one_sym(m_state, keycode);
  event.location = key_location(event.physical_key, keysym);
  std::string text = keysym_text(k, keysym);
  if (auto named = named_key_from_keysym(keysym)) {
    event.logical_key = {LogicalKey::Kind::named, *named, {}};
  } else if (keysym_is_dead(keysym)) {
    event.logical_key = {LogicalKey::Kind::dead, {}, dead_key_text(keysym)};
    // Keeps a dead key from typing its accent when no compose sequence takes it.
    text.clear();
  } else if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text != "\x7f") {
    event.logical_key = {LogicalKey::Kind::character, {}, text};
  }
  // Releases stop here: feeding them to compose would enter each key twice.
  if (!pressed) return event;

  // Modifier keysyms such as Shift are ignored by compose, so pressing one halfway does not break
  // a sequence.
  if (m_compose && k.xkb_compose_state_feed(m_compose, keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
    switch (k.xkb_compose_state_get_status(m_compose)) {
      case XKB_COMPOSE_COMPOSING:
        return event;  // inside a sequence: the key types nothing yet
      // The key that breaks a sequence types nothing itself.
      case XKB_COMPOSE_CANCELLED:
        k.xkb_compose_state_reset(m_compose);
        return event;
      case XKB_COMPOSE_COMPOSED: {
        char buffer[64];
        // Read before the reset, which discards the result. This size leaves out the NUL, unlike
        // the one in keysym_text: a dead acute followed by e gives "é" and 2.
        int size = k.xkb_compose_state_get_utf8(m_compose, buffer, sizeof buffer);
        k.xkb_compose_state_reset(m_compose);
        if (size <= 0) return event;
        std::string composed(buffer, static_cast<size_t>(size));
        event.logical_key = {LogicalKey::Kind::character, {}, composed};
        event.text = std::move(composed);
        return event;
      }
      case XKB_COMPOSE_NOTHING:
        break;
    }
  }
  if (!text.empty()) event.text = std::move(text);
  return event;
}

}  // namespace kiv::window::detail
