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
// clang-format on

#include <memory>
#include <optional>

#include "library.h"
#include "xkb_api.h"

namespace kiv::window::detail {

// clang-format off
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
  X(libdecor_configuration_get_window_state) X(libdecor_frame_get_xdg_surface)
// clang-format on

KIV_LIBRARY_TABLE(WaylandCursorApi, KIV_WAYLAND_CURSOR_SYMBOLS)
KIV_LIBRARY_TABLE(WaylandDecorApi, KIV_WAYLAND_DECOR_SYMBOLS)

inline constexpr const char* kWaylandClientSoname = "libwayland-client.so.0";
inline constexpr const char* kWaylandCursorSoname = "libwayland-cursor.so.0";
inline constexpr const char* kDecorSoname = "libdecor-0.so.0";

struct WaylandLibraries {
  Library xkb;
  XkbApi k;
  // Without it pointers show the compositor's default cursor only.
  std::optional<Library> cursor_library;
  std::optional<WaylandCursorApi> cursor;
  // Client-side title bars where the compositor draws none; without it such
  // windows go undecorated.
  std::optional<Library> decor_library;
  std::optional<WaylandDecorApi> decor;
};

// Loads libwayland-client alone (once per process; the table of
// wayland_client.h); the clipboard's connection needs nothing else.
Result<void> load_wayland_client();

// Loads libwayland-client (once per process; the table of wayland_client.h)
// and the other libraries; the first failure names the library or symbol.
Result<std::unique_ptr<WaylandLibraries>> load_wayland_libraries();

}  // namespace kiv::window::detail
