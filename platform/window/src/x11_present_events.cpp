/*
 * Watches one window for completed presents over an X connection of its own and hands out their
 * times. watch either sets up everything or returns null; collect then drains the events that have
 * arrived, without waiting. The state carries the connection and the Present opcode, by which
 * collect tells that extension's events from others.
 */
#include "window/x11_present_events.h"

#include <cstdlib>

#include "window/xcb_library.h"

namespace kiv::window {

struct X11PresentEvents::State {
  XcbConnection connection;
  std::uint8_t present_opcode = 0;
};

X11PresentEvents::X11PresentEvents(std::unique_ptr<State> state) : m_state(std::move(state)) {}
X11PresentEvents::~X11PresentEvents() = default;

std::unique_ptr<X11PresentEvents> X11PresentEvents::watch(std::uint32_t window) {
  auto libraries = load_xcb_libraries();
  if (!libraries || !(*libraries)->present || window == 0) return nullptr;
  auto connection = XcbConnection::open(*libraries);
  if (!connection) return nullptr;
  const XcbCore& x = connection->libraries().core;
  const XcbPresent& present = *connection->libraries().present;
  xcb_connection_t* c = connection->get();
  // This reply belongs to the connection's own cache, so it is held by a plain pointer and not
  // freed.
  const xcb_query_extension_reply_t* extension =
      x.xcb_get_extension_data(c, present.xcb_present_id);
  if (!extension || !extension->present) return nullptr;
  XcbReply<xcb_present_query_version_reply_t> version(present.xcb_present_query_version_reply(
      c, present.xcb_present_query_version(c, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
      nullptr));
  if (!version) return nullptr;
  // The selection is checked, so the server holds it before the next
  // present of the driver's own connection is read.
  const xcb_present_event_t event_id = x.xcb_generate_id(c);
  XcbReply<xcb_generic_error_t> error(
      x.xcb_request_check(c, present.xcb_present_select_input_checked(
                                 c, event_id, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY)));
  if (error) return nullptr;
  auto state = std::make_unique<State>(
      State{.connection = std::move(*connection), .present_opcode = extension->major_opcode});
  return std::unique_ptr<X11PresentEvents>(new X11PresentEvents(std::move(state)));
}

void X11PresentEvents::collect(std::vector<PresentCompletion>& out) {
  const XcbCore& x = m_state->connection.libraries().core;
  xcb_connection_t* c = m_state->connection.get();
  // Polling returns null once nothing is queued, and also on a broken connection, so the loop ends
  // in both cases.
  while (xcb_generic_event_t* raw = x.xcb_poll_for_event(c)) {
    XcbReply<xcb_generic_event_t> event(raw);
    // The top bit marks events sent by another client and is masked off for the comparison.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(raw);
    // Generic events of different extensions share one response type; the extension's opcode and
    // the event type together identify a completion.
    if (generic->extension != m_state->present_opcode ||
        generic->event_type != XCB_PRESENT_EVENT_COMPLETE_NOTIFY)
      continue;
    const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(raw);
    // Completions of MSC notify requests are no presents.
    if (complete->kind != XCB_PRESENT_COMPLETE_KIND_PIXMAP) continue;
    // A skipped present never reached the screen: it still counts as one completion, but has no
    // time.
    if (complete->mode == XCB_PRESENT_COMPLETE_MODE_SKIP)
      out.push_back({std::nullopt});
    else
      out.push_back({complete->ust});
  }
}

}  // namespace kiv::window
