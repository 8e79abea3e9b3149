#include "wayland_keyboard.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "key_tables.h"

namespace kiv::window::detail {

namespace {

// xkb numbers keys as the evdev code plus 8, a leftover of X11.
constexpr uint32_t kXkbOffset = 8;

std::string keysym_text(const WaylandXkbApi& k, xkb_keysym_t keysym) {
  char buffer[64];
  int size = k.xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
  if (size <= 1) return {};
  return std::string(buffer, static_cast<size_t>(size - 1));
}

// The locale whose compose table applies: the usual precedence of the
// locale variables, "C" when none is set.
const char* compose_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "C";
}

}  // namespace

WaylandKeyboard::WaylandKeyboard(const WaylandXkbApi& k) : m_k(&k) {
  m_context = k.xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!m_context) return;
  // A missing compose table only means no compose sequences.
  m_compose_table = k.xkb_compose_table_new_from_locale(m_context, compose_locale(),
                                                        XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (m_compose_table)
    m_compose = k.xkb_compose_state_new(m_compose_table, XKB_COMPOSE_STATE_NO_FLAGS);
}

WaylandKeyboard::~WaylandKeyboard() {
  const auto& k = *m_k;
  if (m_compose) k.xkb_compose_state_unref(m_compose);
  if (m_compose_table) k.xkb_compose_table_unref(m_compose_table);
  if (m_state) k.xkb_state_unref(m_state);
  if (m_keymap) k.xkb_keymap_unref(m_keymap);
  if (m_context) k.xkb_context_unref(m_context);
}

Result<void> WaylandKeyboard::set_keymap(std::string_view text) {
  const auto& k = *m_k;
  if (!m_context) return fail(ErrorKind::internal, "xkbcommon could not make a context");
  // The compositor's buffer may end with a NUL byte or not.
  std::string owned(text.substr(0, text.find('\0')));
  xkb_keymap* keymap = k.xkb_keymap_new_from_string(
      m_context, owned.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return fail(ErrorKind::parse, "xkbcommon could not compile the compositor's keymap");
  xkb_state* state = k.xkb_state_new(keymap);
  if (!state) {
    k.xkb_keymap_unref(keymap);
    return fail(ErrorKind::internal, "xkbcommon could not make a keyboard state");
  }
  if (m_state) k.xkb_state_unref(m_state);
  if (m_keymap) k.xkb_keymap_unref(m_keymap);
  m_keymap = keymap;
  m_state = state;
  return {};
}

void WaylandKeyboard::update_state(uint32_t depressed, uint32_t latched, uint32_t locked,
                                   uint32_t group) {
  if (m_state) m_k->xkb_state_update_mask(m_state, depressed, latched, locked, 0, 0, group);
}

Modifiers WaylandKeyboard::modifiers() const {
  if (!m_state) return {};
  auto active = [&](const char* name) {
    return m_k->xkb_state_mod_name_is_active(m_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  return {active(XKB_MOD_NAME_SHIFT), active(XKB_MOD_NAME_CTRL), active(XKB_MOD_NAME_ALT),
          active(XKB_MOD_NAME_LOGO)};
}

bool WaylandKeyboard::repeats(uint32_t evdev) const {
  return m_keymap && m_k->xkb_keymap_key_repeats(m_keymap, evdev + kXkbOffset) != 0;
}

void WaylandKeyboard::reset_compose() {
  if (m_compose) m_k->xkb_compose_state_reset(m_compose);
}

KeyEvent WaylandKeyboard::translate(uint32_t evdev, bool pressed, bool repeat) {
  const auto& k = *m_k;
  KeyEvent event;
  event.native_code = evdev + kXkbOffset;
  event.pressed = pressed;
  event.repeat = repeat;
  event.physical_key = key_code_from_evdev(evdev);
  if (!m_state) return event;

  xkb_keysym_t keysym = k.xkb_state_key_get_one_sym(m_state, evdev + kXkbOffset);
  event.location = key_location(event.physical_key, keysym);
  std::string text = keysym_text(k, keysym);
  if (auto named = named_key_from_keysym(keysym)) {
    event.logical_key = {LogicalKey::Kind::named, *named, {}};
  } else if (keysym_is_dead(keysym)) {
    event.logical_key = {LogicalKey::Kind::dead, {}, dead_key_text(keysym)};
    text.clear();
  } else if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text != "\x7f") {
    event.logical_key = {LogicalKey::Kind::character, {}, text};
  }
  if (!pressed) return event;

  if (m_compose) {
    if (k.xkb_compose_state_feed(m_compose, keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
      switch (k.xkb_compose_state_get_status(m_compose)) {
        case XKB_COMPOSE_COMPOSING:
          return event;  // inside a sequence: the key types nothing yet
        case XKB_COMPOSE_CANCELLED:
          k.xkb_compose_state_reset(m_compose);
          return event;
        case XKB_COMPOSE_COMPOSED: {
          char buffer[64];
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
  }
  if (!text.empty()) event.text = std::move(text);
  return event;
}

}  // namespace kiv::window::detail
