/*
 * Asks the X server which window has the focus and turns that window's properties into an
 * application name, a process id and a readable title. Each call obtains its connection anew and
 * keeps nothing for the next. A missing server, atom or property is no error: it shows as an empty
 * name, a zero or an empty title. A capture context checks the exclusions before the title is
 * read.
 */
#include "kiv-os/active_window.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/utf8.h"
#include "kiv-os/display_session.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::os {
namespace {

using window::XcbConnection;
using window::XcbReply;

constexpr xcb_atom_t kAnyType = 0;

// The 0 lets the server create a name it does not know yet, so none here means a failed request,
// not an unused name.
std::optional<xcb_atom_t> intern(const XcbConnection& connection, std::string_view name) {
  const window::XcbCore& x = connection.libraries().core;
  XcbReply<xcb_intern_atom_reply_t> reply(x.xcb_intern_atom_reply(
      connection.get(),
      x.xcb_intern_atom(connection.get(), 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr));
  if (!reply || reply->atom == XCB_ATOM_NONE) return std::nullopt;
  return reply->atom;
}

// The value's bytes when the property exists.
std::optional<std::string> read_property(const XcbConnection& connection, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type) {
  const window::XcbCore& x = connection.libraries().core;
  // The length counts 32-bit units, so at most 256 KiB arrive. A property stored under another
  // type than the requested one comes back with its format but no data: an empty string here, not
  // none.
  XcbReply<xcb_get_property_reply_t> reply(x.xcb_get_property_reply(
      connection.get(), x.xcb_get_property(connection.get(), 0, window, property, type, 0, 65536),
      nullptr));
  if (!reply || reply->format == 0) return std::nullopt;
  const auto* bytes = static_cast<const char*>(x.xcb_get_property_value(reply.get()));
  // xcb counts the value's length in bytes.
  return std::string(bytes, static_cast<std::size_t>(x.xcb_get_property_value_length(reply.get())));
}

// The server sends 32-bit values in the client's own byte order, so a plain copy is enough. A
// missing or short value gives 0.
std::uint32_t first_word(const std::optional<std::string>& value) {
  if (!value || value->size() < 4) return 0;
  std::uint32_t word = 0;
  std::copy_n(value->data(), 4, reinterpret_cast<char*>(&word));
  return word;
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  bool pending_space = false;
  while (!text.empty()) {
    const Utf8Step step = decode_utf8_step(text);
    if (unicode::is_white_space(step.code_point)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(0, step.length));
    }
    text.remove_prefix(step.length);
  }
  return out;
}

}  // namespace

WindowIdentity active_window_identity() {
  auto connection = open_x11_display();
  if (!connection) return {};
  const auto active = intern(*connection, "_NET_ACTIVE_WINDOW");
  if (!active) return {};
  const std::uint32_t window =
      first_word(read_property(*connection, connection->root(), *active, XCB_ATOM_WINDOW));
  if (window == 0) return {};
  WindowIdentity identity;
  identity.window = window;
  if (auto wm_class = read_property(*connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
    // WM_CLASS holds two strings, each ended by a zero byte: "term\0Terminal\0" gives the instance
    // "term" and the class "Terminal". Without a zero byte the whole value is the instance.
    const std::size_t nul = wm_class->find('\0');
    const std::string instance = wm_class->substr(0, nul);
    std::string klass;
    if (nul != std::string::npos) {
      klass = wm_class->substr(nul + 1);
      klass = klass.substr(0, klass.find('\0'));
    }
    identity.name = decode_utf8_lossy(klass.empty() ? instance : klass);
  }
  if (const auto pid_atom = intern(*connection, "_NET_WM_PID"))
    identity.pid = first_word(read_property(*connection, window, *pid_atom, XCB_ATOM_CARDINAL));
  identity.id = identity.name;
  return identity;
}

CaptureContext capture_context(std::span<const std::string> exclusions) {
  const WindowIdentity identity = active_window_identity();
  if (identity.name.empty() ||
      std::find(exclusions.begin(), exclusions.end(), identity.name) != exclusions.end())
    return {};
  std::string title;
  auto connection = open_x11_display();
  if (connection && identity.window != 0) {
    std::optional<std::string> bytes;
    const auto utf8 = intern(*connection, "UTF8_STRING");
    if (const auto net_name = intern(*connection, "_NET_WM_NAME")) {
      bytes = read_property(*connection, identity.window, *net_name, utf8.value_or(kAnyType));
      // An empty value can also mean a title stored under another type; dropping it lets the older
      // WM_NAME take over.
      if (bytes && bytes->empty()) bytes.reset();
    }
    if (!bytes) bytes = read_property(*connection, identity.window, XCB_ATOM_WM_NAME, kAnyType);
    title = clean_window_title(decode_utf8_lossy(bytes.value_or("")), identity.name);
  }
  return CaptureContext{identity.name, std::move(title), {}};
}

std::string clean_window_title(std::string_view title, std::string_view app) {
  std::string text = collapse_white_space(title);
  // Cut first, because the marker hides the application's name from the suffix test: "Inbox - App
  // - High memory usage - 812 MB" becomes "Inbox - App", then "Inbox".
  if (const std::size_t marker = text.find(" - High memory usage"); marker != std::string::npos)
    text.resize(marker);
  text = std::string(unicode::trim(text, unicode::is_white_space));
  if (app.empty()) return text;
  for (std::string_view dash : {" - ", " \u2014 ", " \u2013 "}) {
    const std::string suffix = std::string(dash) + std::string(app);
    if (text.ends_with(suffix)) {
      text.resize(text.size() - suffix.size());
      text = std::string(unicode::trim(text, unicode::is_white_space));
    }
  }
  return text;
}

void active_window_x11(std::uint32_t window) {
  auto connection = open_x11_display();
  if (!connection) return;
  const auto active = intern(*connection, "_NET_ACTIVE_WINDOW");
  if (!active) return;
  const window::XcbCore& x = connection->libraries().core;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = *active;
  message.data.data32[0] = 2;  // from a pager or the user
  // Sent to the root window with these masks, the message reaches the window manager, which
  // decides on the activation.
  x.xcb_send_event(connection->get(), 0, connection->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
  // No reply is awaited that would push the request out, so without the flush it could be lost
  // with the connection.
  x.xcb_flush(connection->get());
}

}  // namespace kiv::os
