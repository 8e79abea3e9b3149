/*
 * Turns DAMAGE events for a window and its descendants into a count or an instant. start opens a
 * connection and creates one damage object per window in the tree; take and wait both read events
 * through State::drain, which also re-arms the objects. The two share one queue, so a report that
 * wait consumed is not counted by a later take.
 */
#include "x11_testkit/damage_watch.h"

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace kiv::testkit {

struct DamageWatch::State {
  xcb_connection_t* connection = nullptr;
  std::uint8_t first_event = 0;
  std::vector<xcb_damage_damage_t> damages;
  // Also runs when start fails part way: a connection in error still calls for xcb_disconnect, and
  // damages may be empty.
  ~State() {
    if (!connection) return;
    for (const xcb_damage_damage_t damage : damages) xcb_damage_destroy(connection, damage);
    xcb_disconnect(connection);
  }
  // Damage events read now, without waiting.
  std::uint64_t drain() {
    std::uint64_t seen = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      // Extension events are numbered from a base that the server assigns, kept in first_event.
      // The mask drops the top bit, which marks events sent by a client.
      if ((event->response_type & 0x7F) == first_event + XCB_DAMAGE_NOTIFY) {
        ++seen;
        // Report the next drawing too: take the damage away.
        const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        xcb_damage_subtract(connection, notify->damage, XCB_NONE, XCB_NONE);
      }
      std::free(event);
    }
    // The subtract requests must go out before wait sleeps in poll, or the objects would stay
    // silent.
    xcb_flush(connection);
    return seen;
  }
};

namespace {

// Recurses through the children that exist now; one created later gets no damage object. A window
// already gone gives no tree reply, which ends its branch.
void watch_tree(xcb_connection_t* c, xcb_window_t window,
                std::vector<xcb_damage_damage_t>& damages) {
  const xcb_damage_damage_t damage = xcb_generate_id(c);
  // This level reports only when the damaged region goes from empty to non-empty, so several
  // drawings before the subtract count as one event per window.
  xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  damages.push_back(damage);
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int n = xcb_query_tree_children_length(tree);
  for (int i = 0; i < n; ++i) watch_tree(c, children[i], damages);
  std::free(tree);
}

}  // namespace

Result<DamageWatch> DamageWatch::start(const std::string& display, uint32_t window) {
  auto state = std::make_unique<State>();
  state->connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(state->connection))
    return fail(ErrorKind::io, "damage watch: can't connect to " + display);
  // xcb owns this reply, so it is not freed.
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(state->connection, &xcb_damage_id);
  if (!extension || !extension->present)
    return fail(ErrorKind::io, "damage watch: the X server has no DAMAGE extension");
  state->first_event = extension->first_event;
  std::free(xcb_damage_query_version_reply(
      state->connection, xcb_damage_query_version(state->connection, 1, 1), nullptr));
  watch_tree(state->connection, window, state->damages);
  xcb_flush(state->connection);
  return DamageWatch(std::move(state));
}

DamageWatch::DamageWatch(std::unique_ptr<State> state) : m_state(std::move(state)) {}
DamageWatch::~DamageWatch() = default;
DamageWatch::DamageWatch(DamageWatch&&) noexcept = default;
DamageWatch& DamageWatch::operator=(DamageWatch&&) noexcept = default;

std::uint64_t DamageWatch::take() {
  return m_state->drain();
}

std::optional<std::chrono::steady_clock::time_point> DamageWatch::wait(
    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Drained before the first poll, because xcb may already hold events that no longer show on
    // the socket. Even a limit of 0 gets this one check.
    if (m_state->drain() > 0) return std::chrono::steady_clock::now();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a whole millisecond left truncates to 0 and ends the wait.
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{xcb_get_file_descriptor(m_state->connection), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

}  // namespace kiv::testkit
