#include "x11_keyboard.h"

#include <clocale>
#include <cstdlib>
#include <utility>

#include "key_tables.h"

namespace kiv::window::detail {

namespace {

std::string keysym_text(const XkbApi& k, xkb_keysym_t keysym) {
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

Result<Keyboard> Keyboard::create(const X11Libraries& libs, xcb_connection_t* connection) {
  uint16_t major = 0, minor = 0;
  uint8_t event_base = 0, error_base = 0;
  if (!libs.kx.xkb_x11_setup_xkb_extension(
          connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &event_base, &error_base))
    return fail(ErrorKind::unsupported, "the X server lacks the XKEYBOARD extension");
  xkb_context* context = libs.k.xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return fail(ErrorKind::internal, "xkbcommon could not make a context");
  Keyboard keyboard(libs, context);
  KIV_TRY(keyboard.reload(connection));
  // A missing compose table only means no compose sequences.
  keyboard.m_compose_table = libs.k.xkb_compose_table_new_from_locale(context, compose_locale(),
                                                                      XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (keyboard.m_compose_table)
    keyboard.m_compose =
        libs.k.xkb_compose_state_new(keyboard.m_compose_table, XKB_COMPOSE_STATE_NO_FLAGS);
  return keyboard;
}

Keyboard::Keyboard(Keyboard&& other) noexcept
    : m_libs(other.m_libs),
      m_context(std::exchange(other.m_context, nullptr)),
      m_device(other.m_device),
      m_keymap(std::exchange(other.m_keymap, nullptr)),
      m_state(std::exchange(other.m_state, nullptr)),
      m_compose_table(std::exchange(other.m_compose_table, nullptr)),
      m_compose(std::exchange(other.m_compose, nullptr)),
      m_held(std::move(other.m_held)) {}

Keyboard::~Keyboard() {
  release();
}

void Keyboard::release() {
  const auto& k = m_libs->k;
  if (m_compose) k.xkb_compose_state_unref(std::exchange(m_compose, nullptr));
  if (m_compose_table) k.xkb_compose_table_unref(std::exchange(m_compose_table, nullptr));
  if (m_state) k.xkb_state_unref(std::exchange(m_state, nullptr));
  if (m_keymap) k.xkb_keymap_unref(std::exchange(m_keymap, nullptr));
  if (m_context) k.xkb_context_unref(std::exchange(m_context, nullptr));
}

Result<void> Keyboard::reload(xcb_connection_t* connection) {
  const auto& kx = m_libs->kx;
  int32_t device = kx.xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) return fail(ErrorKind::unsupported, "the X server names no core keyboard");
  xkb_keymap* keymap =
      kx.xkb_x11_keymap_new_from_device(m_context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return fail(ErrorKind::parse, "xkbcommon could not read the X server's keymap");
  xkb_state* state = kx.xkb_x11_state_new_from_device(keymap, connection, device);
  if (!state) {
    m_libs->k.xkb_keymap_unref(keymap);
    return fail(ErrorKind::parse, "xkbcommon could not read the X server's keyboard state");
  }
  if (m_state) m_libs->k.xkb_state_unref(m_state);
  if (m_keymap) m_libs->k.xkb_keymap_unref(m_keymap);
  m_device = device;
  m_keymap = keymap;
  m_state = state;
  return {};
}

void Keyboard::update_state(uint32_t base_mods, uint32_t latched_mods, uint32_t locked_mods,
                            int32_t base_group, int32_t latched_group, int32_t locked_group) {
  m_libs->k.xkb_state_update_mask(m_state, base_mods, latched_mods, locked_mods,
                                  static_cast<xkb_layout_index_t>(base_group),
                                  static_cast<xkb_layout_index_t>(latched_group),
                                  static_cast<xkb_layout_index_t>(locked_group));
}

Modifiers Keyboard::modifiers() const {
  const auto& k = m_libs->k;
  auto active = [&](const char* name) {
    return k.xkb_state_mod_name_is_active(m_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  return {active(XKB_MOD_NAME_SHIFT), active(XKB_MOD_NAME_CTRL), active(XKB_MOD_NAME_ALT),
          active(XKB_MOD_NAME_LOGO)};
}

void Keyboard::forget_held_keys() {
  m_held.clear();
}

void Keyboard::reset_compose() {
  if (m_compose) m_libs->k.xkb_compose_state_reset(m_compose);
}

KeyEvent Keyboard::translate(uint32_t keycode, bool pressed, bool synthetic) {
  const auto& k = m_libs->k;
  KeyEvent event;
  event.native_code = keycode;
  event.pressed = pressed;
  event.synthetic = synthetic;
  if (keycode >= 8) event.physical_key = key_code_from_evdev(keycode - 8);
  if (pressed) {
    event.repeat = !m_held.insert(keycode).second;
  } else {
    m_held.erase(keycode);
  }

  xkb_keysym_t keysym = k.xkb_state_key_get_one_sym(m_state, keycode);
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
    auto fed = k.xkb_compose_state_feed(m_compose, keysym);
    if (fed == XKB_COMPOSE_FEED_ACCEPTED) {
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
