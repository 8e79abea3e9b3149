#pragma once
// The xkbcommon functions both backends call, looked up at run time in
// libxkbcommon. The X11 backend reads keymaps from the server through
// libxkbcommon-x11 (its own table, in x11_api.h); the Wayland backend
// compiles the compositor's keymap text with the functions here.

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include "library.h"

namespace kiv::window::detail {

inline constexpr const char* kXkbcommonSoname = "libxkbcommon.so.0";

// clang-format off
#define KIV_XKB_SYMBOLS(X) \
  X(xkb_context_new) X(xkb_context_unref) X(xkb_keymap_new_from_string) X(xkb_keymap_unref) \
  X(xkb_keymap_key_repeats) X(xkb_state_new) X(xkb_state_unref) X(xkb_state_update_mask) \
  X(xkb_state_key_get_one_sym) X(xkb_state_mod_name_is_active) X(xkb_keysym_to_utf8) \
  X(xkb_compose_table_new_from_locale) X(xkb_compose_table_unref) X(xkb_compose_state_new) \
  X(xkb_compose_state_unref) X(xkb_compose_state_feed) X(xkb_compose_state_get_status) \
  X(xkb_compose_state_get_utf8) X(xkb_compose_state_reset)
// clang-format on

KIV_LIBRARY_TABLE(XkbApi, KIV_XKB_SYMBOLS)

}  // namespace kiv::window::detail
