/*
 * Loads the Wayland libraries at run time and fills their function tables. The client table is
 * shared by the whole process and loaded at most once, while xkbcommon, cursor and decor tables
 * belong to the returned `WaylandLibraries`. Either loading function must succeed before
 * `wayland_client` is used.
 */
#include "wayland_api.h"

#include <mutex>

namespace kiv::window::detail {

namespace {

// The request stubs of the generated headers take no context argument, so
// the client table is process-wide. It is written once, under the flag, and
// the library stays mapped (Library opens with NODELETE).
WaylandClientApi g_client;
std::once_flag g_client_once;
// Written only inside the once call and read after it, so call_once orders the accesses between
// threads.
std::optional<Error> g_client_error;

Result<void> bind_client(const Library& library) {
  // Filled locally and copied at the end, so a missing symbol leaves the shared table all null
  // instead of half bound.
  WaylandClientApi api;
  KIV_TRY(bind(library, api.display_connect, "wl_display_connect"));
  KIV_TRY(bind(library, api.display_disconnect, "wl_display_disconnect"));
  KIV_TRY(bind(library, api.display_get_fd, "wl_display_get_fd"));
  KIV_TRY(bind(library, api.display_dispatch_pending, "wl_display_dispatch_pending"));
  KIV_TRY(bind(library, api.display_flush, "wl_display_flush"));
  KIV_TRY(bind(library, api.display_roundtrip, "wl_display_roundtrip"));
  KIV_TRY(bind(library, api.display_prepare_read, "wl_display_prepare_read"));
  KIV_TRY(bind(library, api.display_read_events, "wl_display_read_events"));
  KIV_TRY(bind(library, api.display_cancel_read, "wl_display_cancel_read"));
  KIV_TRY(bind(library, api.display_get_error, "wl_display_get_error"));
  KIV_TRY(bind(library, api.proxy_marshal_flags, "wl_proxy_marshal_flags"));
  KIV_TRY(bind(library, api.proxy_add_listener, "wl_proxy_add_listener"));
  KIV_TRY(bind(library, api.proxy_destroy, "wl_proxy_destroy"));
  KIV_TRY(bind(library, api.proxy_get_version, "wl_proxy_get_version"));
  KIV_TRY(bind(library, api.proxy_get_id, "wl_proxy_get_id"));
  KIV_TRY(bind(library, api.proxy_set_user_data, "wl_proxy_set_user_data"));
  KIV_TRY(bind(library, api.proxy_get_user_data, "wl_proxy_get_user_data"));
  g_client = api;
  return {};
}

Result<void> load_client_once() {
  // A failure does not throw, so the flag counts as done: later calls return the stored error and
  // never try again.
  std::call_once(g_client_once, [] {
    auto library = Library::open(kWaylandClientSoname);
    if (!library) {
      g_client_error = library.error();
      return;
    }
    if (auto bound = bind_client(*library); !bound) g_client_error = bound.error();
    // The handle may close: NODELETE keeps the code mapped for the table.
  });
  if (g_client_error) return std::unexpected(*g_client_error);
  return {};
}

}  // namespace

Result<void> load_wayland_client() {
  return load_client_once();
}

const WaylandClientApi& wayland_client() {
  return g_client;
}

// The client and xkbcommon are required, and their failure ends the load.
Result<std::unique_ptr<WaylandLibraries>> load_wayland_libraries() {
  KIV_TRY(load_client_once());
  auto xkb = KIV_TRY(Library::open(kXkbcommonSoname));
  auto libs = std::unique_ptr<WaylandLibraries>(new WaylandLibraries{
      std::move(xkb), {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  // Bound from the handle already stored in `libs`, which keeps it together with the table that
  // points into it.
  KIV_TRY(libs->k.bind_all(libs->xkb));
  // Not wrapped in KIV_TRY: without these two libraries the load still succeeds and their tables
  // stay empty.
  libs->cursor = load_optional<WaylandCursorApi>(kWaylandCursorSoname, libs->cursor_library);
  libs->decor = load_optional<WaylandDecorApi>(kDecorSoname, libs->decor_library);
  return libs;
}

}  // namespace kiv::window::detail
