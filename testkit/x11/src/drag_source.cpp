/*
 * Plays the source of an XDND drag by sending client messages to a target window and answering
 * what comes back. A drag goes enter, position, then drop or leave, with pump called in between to
 * take in the replies. The target asks for the data with a selection request, which pump passes to
 * answer. A failed connection is recorded in m_error, and send and pump then do nothing.
 */
#include "x11_testkit/drag_source.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace kiv::testkit {

namespace {

// XDND version 5, in the high byte of the enter message's second word.
constexpr uint32_t kXdndVersion = 5u << 24;

}  // namespace

DragSource::DragSource(std::string uri_list, const std::string& display)
    : m_uri_list(std::move(uri_list)) {
  m_connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  if (xcb_connection_has_error(m_connection)) {
    m_error = "cannot connect to X display " + display;
    return;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
  m_window = xcb_generate_id(m_connection);
  // An input-only window must have depth 0 and border width 0. It is not mapped; it serves as
  // selection owner and as the address for the target's replies.
  xcb_create_window(m_connection, 0, m_window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_flush(m_connection);
}

DragSource::~DragSource() {
  // m_window stays 0 when connecting failed; the connection object exists even then and must be
  // released.
  if (m_window != 0) xcb_destroy_window(m_connection, m_window);
  xcb_disconnect(m_connection);
}

void DragSource::enter(uint32_t target, const char* type) {
  // Owning the selection comes first, so that the target's request for the data reaches this
  // connection.
  xcb_set_selection_owner(m_connection, m_window, atom("XdndSelection"), XCB_CURRENT_TIME);
  // The low bit of the version word is 0, which says that the types are in the message itself: one
  // here and two empty places.
  send(target, "XdndEnter", {m_window, kXdndVersion, atom(type), 0, 0});
}

void DragSource::position(uint32_t target, int root_x, int root_y) {
  // x goes in the high half and y in the low: (100, 200) gives 100 * 65536 + 200 = 6553800. y must
  // lie in 0 to 65535, as anything outside would spill into x.
  const auto packed = (static_cast<uint32_t>(root_x) << 16) | static_cast<uint32_t>(root_y);
  send(target, "XdndPosition", {m_window, 0, packed, XCB_CURRENT_TIME, atom("XdndActionCopy")});
}

void DragSource::drop(uint32_t target) {
  send(target, "XdndDrop", {m_window, 0, XCB_CURRENT_TIME, 0, 0});
}

void DragSource::leave(uint32_t target) {
  send(target, "XdndLeave", {m_window, 0, 0, 0, 0});
}

// Reads what has arrived without waiting, so a test calls it repeatedly until status or finished
// is set. Both keep the last reply; nothing here resets them for a new drag.
void DragSource::pump() {
  if (!m_error.empty()) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
    const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
    // The target's replies come through SendEvent, which sets the top bit of the type.
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_SELECTION_REQUEST) {
      const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
      answer(request.requestor, request.selection, request.target, request.property, request.time);
    }
    if (kind != XCB_CLIENT_MESSAGE) continue;
    const auto& message = *reinterpret_cast<const xcb_client_message_event_t*>(event);
    // Both replies carry their accept flag in bit 0 of word 1.
    const bool yes = (message.data.data32[1] & 1u) != 0;
    if (message.type == atom("XdndStatus")) status = yes;
    if (message.type == atom("XdndFinished")) finished = yes;
  }
}

// Waits for the server on each call and creates the atom if it is new; a failed request gives
// XCB_ATOM_NONE.
uint32_t DragSource::atom(const char* name) {
  const auto cookie =
      xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void DragSource::send(uint32_t target, const char* type, std::array<uint32_t, 5> data) {
  if (!m_error.empty()) return;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = target;
  event.type = atom(type);
  for (std::size_t i = 0; i < data.size(); ++i) event.data.data32[i] = data[i];
  // With an empty event mask the event goes to the client that created the window, whatever events
  // it selected.
  xcb_send_event(m_connection, 0, target, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(m_connection);
}

void DragSource::answer(uint32_t requestor, uint32_t selection, uint32_t target, uint32_t property,
                        uint32_t time) {
  xcb_selection_notify_event_t reply{};
  reply.response_type = XCB_SELECTION_NOTIFY;
  reply.time = time;
  reply.requestor = requestor;
  reply.selection = selection;
  reply.target = target;
  // None tells the requestor that the conversion was refused; it stays for a target such as
  // text/plain.
  reply.property = XCB_ATOM_NONE;
  if (target == atom("text/uri-list")) {
    // The data must be in place before the notify goes out, since that is what tells the requestor
    // to read the property.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                        static_cast<uint32_t>(m_uri_list.size()), m_uri_list.data());
    reply.property = property;
  }
  xcb_send_event(m_connection, 0, requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&reply));
  xcb_flush(m_connection);
}

}  // namespace kiv::testkit
