/*
 * Connects to an X display, announces itself there as the window manager through the EWMH check
 * properties, and records the client messages that other programs send to the root window. The
 * connection and the recorded lines live in one heap-allocated State, which the movable outer
 * object owns. Starting must succeed before requests can be read, because only then are the
 * properties set and the root's events selected. Events then wait on the connection until a call
 * for the requests drains them.
 */
#include "x11_testkit/wm_stand_in.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kiv::testkit {

namespace {

// xcb hands out replies, errors and events as malloc'd blocks, so they must be released with free,
// not delete.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 0 lets the server create the atom if the name is new. A failed reply gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The name in the reply is not NUL-terminated, hence the explicit length. Without a reply the
// atom's number stands in for its name.
std::string atom_name(xcb_connection_t* c, xcb_atom_t atom) {
  Reply<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
  if (!reply) return std::to_string(atom);
  return {xcb_get_atom_name_name(reply.get()),
          static_cast<size_t>(xcb_get_atom_name_name_length(reply.get()))};
}

}  // namespace

struct WindowManagerStandIn::State {
  xcb_connection_t* c = nullptr;
  std::vector<std::string> seen;
  // Disconnecting also frees a connection that is in an error state, so the early returns in
  // start() need no clean-up of their own.
  ~State() {
    if (c) xcb_disconnect(c);
  }
};

WindowManagerStandIn::WindowManagerStandIn(std::unique_ptr<State> state)
    : m_state(std::move(state)) {}
WindowManagerStandIn::WindowManagerStandIn(WindowManagerStandIn&&) noexcept = default;
WindowManagerStandIn& WindowManagerStandIn::operator=(WindowManagerStandIn&&) noexcept = default;
// Defined after State is complete, as destroying a unique_ptr to it requires.
WindowManagerStandIn::~WindowManagerStandIn() = default;

Result<WindowManagerStandIn> WindowManagerStandIn::start(const std::string& display) {
  auto state = std::make_unique<State>();
  state->c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(state->c))
    return fail(ErrorKind::io, "cannot connect to X display " + display);
  xcb_connection_t* c = state->c;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // EWMH: the check window names itself, and the root names the check window.
  const xcb_window_t check = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t supporting = intern(c, "_NET_SUPPORTING_WM_CHECK");
  for (const xcb_window_t on : {check, root}) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, supporting, XCB_ATOM_WINDOW, 32, 1, &check);
  }
  // Requests to a window manager are client messages sent to the root with
  // the substructure masks; selecting the notify mask receives them without
  // taking over mapping and configuring as a real manager would.
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Waiting for this checked request also means the server has handled the earlier ones on this
  // connection, so the check properties are in place when start() returns. A null result means
  // success.
  Reply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)),
      &std::free);
  if (error) return fail(ErrorKind::io, "the window manager stand-in could not watch the root");
  return WindowManagerStandIn(std::move(state));
}

// Never waits for new events, and returns the whole history since start(), not just what arrived
// since the last call.
std::vector<std::string> WindowManagerStandIn::requests() {
  xcb_connection_t* c = m_state->c;
  while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
    Reply<xcb_generic_event_t> event(raw, &std::free);
    // The top bit marks events sent by another client, as these messages are: 161 & 0x7f gives 33,
    // the client message code.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
    std::string line = atom_name(c, message->type);
    for (int i = 0; i < 3; ++i) line += " " + std::to_string(message->data.data32[i]);
    m_state->seen.push_back(std::move(line));
  }
  return m_state->seen;
}

}  // namespace kiv::testkit
