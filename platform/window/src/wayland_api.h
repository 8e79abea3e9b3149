#pragma once
// The libraries the Wayland backend loads at run time by soname: the client
// library (its table lives in wayland_client.h), xkbcommon for keymaps and
// compose, and, when present, libwayland-cursor for the cursor theme.

// First: the request stubs must be bound before any other header pulls in
// the client headers.
#include "wayland_client.h"
// clang-format off
#include <libdecor-0/libdecor.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>
// clang-format on

#include <memory>
#include <optional>

#include "library.h"

namespace kiv::window::detail {

// clang-format off
#define KIV_WAYLAND_XKB_SYMBOLS(X) \
  X(xkb_context_new) X(xkb_context_unref) X(xkb_keymap_new_from_string) X(xkb_keymap_unref) \
  X(xkb_keymap_key_repeats) X(xkb_state_new) X(xkb_state_unref) X(xkb_state_update_mask) \
  X(xkb_state_key_get_one_sym) X(xkb_state_mod_name_is_active) X(xkb_keysym_to_utf8) \
  X(xkb_compose_table_new_from_locale) X(xkb_compose_table_unref) X(xkb_compose_state_new) \
  X(xkb_compose_state_unref) X(xkb_compose_state_feed) X(xkb_compose_state_get_status) \
  X(xkb_compose_state_get_utf8) X(xkb_compose_state_reset)

#define KIV_WAYLAND_CURSOR_SYMBOLS(X) \
  X(wl_cursor_theme_load) X(wl_cursor_theme_destroy) X(wl_cursor_theme_get_cursor) \
  X(wl_cursor_image_get_buffer)

#define KIV_WAYLAND_DECOR_SYMBOLS(X) \
  X(libdecor_new) X(libdecor_unref) X(libdecor_decorate) X(libdecor_frame_unref) \
  X(libdecor_frame_set_visibility) X(libdecor_frame_set_title) X(libdecor_frame_set_app_id) \
  X(libdecor_frame_set_capabilities) X(libdecor_frame_unset_capabilities) \
  X(libdecor_frame_set_min_content_size) X(libdecor_frame_set_max_content_size) \
  X(libdecor_frame_move) X(libdecor_frame_commit) X(libdecor_frame_set_minimized) \
  X(libdecor_frame_set_maximized) X(libdecor_frame_unset_maximized) X(libdecor_frame_map) \
  X(libdecor_state_new) X(libdecor_state_free) X(libdecor_configuration_get_content_size) \
  X(libdecor_configuration_get_window_state)
// clang-format on

#define KIV_WAYLAND_DECLARE_SLOT(name) decltype(&::name) name = nullptr;
struct WaylandXkbApi {
  KIV_WAYLAND_XKB_SYMBOLS(KIV_WAYLAND_DECLARE_SLOT)
};
struct WaylandCursorApi {
  KIV_WAYLAND_CURSOR_SYMBOLS(KIV_WAYLAND_DECLARE_SLOT)
};
struct WaylandDecorApi {
  KIV_WAYLAND_DECOR_SYMBOLS(KIV_WAYLAND_DECLARE_SLOT)
};
#undef KIV_WAYLAND_DECLARE_SLOT

inline constexpr const char* kWaylandClientSoname = "libwayland-client.so.0";
inline constexpr const char* kXkbcommonSoname = "libxkbcommon.so.0";
inline constexpr const char* kWaylandCursorSoname = "libwayland-cursor.so.0";
inline constexpr const char* kDecorSoname = "libdecor-0.so.0";

struct WaylandLibraries {
  Library xkb;
  WaylandXkbApi k;
  // Without it pointers show the compositor's default cursor only.
  std::optional<Library> cursor_library;
  std::optional<WaylandCursorApi> cursor;
  // Client-side title bars where the compositor draws none; without it such
  // windows go undecorated.
  std::optional<Library> decor_library;
  std::optional<WaylandDecorApi> decor;
};

// Loads libwayland-client (once per process; the table of wayland_client.h)
// and the other libraries; the first failure names the library or symbol.
Result<std::unique_ptr<WaylandLibraries>> load_wayland_libraries();

}  // namespace kiv::window::detail
