#pragma once
// The Wayland client headers with their request stubs bound to
// libwayland-client as loaded at run time. The stubs that wayland-scanner
// writes are inline functions calling wl_proxy_*; those calls are redirected
// here to the function table that `load_wayland_client` fills, so nothing
// links the library. Include this header instead of any Wayland header.

#include <wayland-client-core.h>

namespace kiv::window::detail {

// The libwayland-client functions this layer calls; filled once per process,
// never changed afterwards.
struct WaylandClientApi {
  decltype(&::wl_display_connect) display_connect = nullptr;
  decltype(&::wl_display_disconnect) display_disconnect = nullptr;
  decltype(&::wl_display_get_fd) display_get_fd = nullptr;
  decltype(&::wl_display_dispatch_pending) display_dispatch_pending = nullptr;
  decltype(&::wl_display_flush) display_flush = nullptr;
  decltype(&::wl_display_roundtrip) display_roundtrip = nullptr;
  decltype(&::wl_display_prepare_read) display_prepare_read = nullptr;
  decltype(&::wl_display_read_events) display_read_events = nullptr;
  decltype(&::wl_display_cancel_read) display_cancel_read = nullptr;
  decltype(&::wl_display_get_error) display_get_error = nullptr;
  decltype(&::wl_proxy_marshal_flags) proxy_marshal_flags = nullptr;
  decltype(&::wl_proxy_add_listener) proxy_add_listener = nullptr;
  decltype(&::wl_proxy_destroy) proxy_destroy = nullptr;
  decltype(&::wl_proxy_get_version) proxy_get_version = nullptr;
  decltype(&::wl_proxy_get_id) proxy_get_id = nullptr;
  decltype(&::wl_proxy_set_user_data) proxy_set_user_data = nullptr;
  decltype(&::wl_proxy_get_user_data) proxy_get_user_data = nullptr;
};

// The table; only valid after `load_wayland_client` succeeded.
const WaylandClientApi& wayland_client();

}  // namespace kiv::window::detail

// clang-format off
#define wl_proxy_marshal_flags(...) (::kiv::window::detail::wayland_client().proxy_marshal_flags(__VA_ARGS__))
#define wl_proxy_add_listener(...) (::kiv::window::detail::wayland_client().proxy_add_listener(__VA_ARGS__))
#define wl_proxy_destroy(...) (::kiv::window::detail::wayland_client().proxy_destroy(__VA_ARGS__))
#define wl_proxy_get_version(...) (::kiv::window::detail::wayland_client().proxy_get_version(__VA_ARGS__))
#define wl_proxy_set_user_data(...) (::kiv::window::detail::wayland_client().proxy_set_user_data(__VA_ARGS__))
#define wl_proxy_get_user_data(...) (::kiv::window::detail::wayland_client().proxy_get_user_data(__VA_ARGS__))
// clang-format on

#include <wayland-client-protocol.h>

#include "cursor-shape-client-protocol.h"
#include "fractional-scale-client-protocol.h"
#include "linux-dmabuf-client-protocol.h"
#include "text-input-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-client-protocol.h"
#include "xdg-decoration-client-protocol.h"
#include "xdg-shell-client-protocol.h"
