/*
 * Times the mapping of a top-level window through the events the X server sends about the root's
 * children. start opens a connection and selects those events; they queue from then on, so a
 * window mapped before wait is called is still found. wait returns at the first match and leaves
 * later events for the next call.
 */
#include "x11_testkit/map_watch.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace kiv::testkit {

struct MapWatch::State {
  xcb_connection_t* connection = nullptr;
  ~State() {
    if (connection) xcb_disconnect(connection);
  }
};

Result<MapWatch> MapWatch::start(const std::string& display) {
  auto state = std::make_unique<State>();
  state->connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(state->connection))
    return fail(ErrorKind::io, "map watch: can't connect to " + display);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(state->connection)).data;
  // On the root, this mask covers its direct children only, which keeps out windows nested inside
  // a program's own.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Checked, so the watch is in place once start returns.
  xcb_generic_error_t* error = xcb_request_check(
      state->connection, xcb_change_window_attributes_checked(state->connection, screen->root,
                                                              XCB_CW_EVENT_MASK, &mask));
  if (error) {
    std::free(error);
    return fail(ErrorKind::io, "map watch: can't watch the root window");
  }
  return MapWatch(std::move(state));
}

MapWatch::MapWatch(std::unique_ptr<State> state) : m_state(std::move(state)) {}
MapWatch::~MapWatch() = default;
MapWatch::MapWatch(MapWatch&&) noexcept = default;
MapWatch& MapWatch::operator=(MapWatch&&) noexcept = default;

std::optional<MappedWindow> MapWatch::wait(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  xcb_connection_t* c = m_state->connection;
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      // Taken on reading, as MapNotify carries no time; a window mapped before wait was called
      // therefore gets the later instant.
      const auto seen = Clock::now();
      std::optional<MappedWindow> mapped;
      if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        // Copied out because map points into event, which is freed next.
        if (!map->override_redirect) mapped = MappedWindow{map->window, seen};
      }
      std::free(event);
      if (mapped) return mapped;
    }
    // A lost connection brings no more events, so the wait ends early instead of polling a dead
    // socket until the limit.
    if (xcb_connection_has_error(c)) return std::nullopt;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Checked after the queue has been read, so even a limit of 0 finds a map that has already
    // arrived.
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

}  // namespace kiv::testkit
