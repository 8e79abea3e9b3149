/*
 * Acts on another client's window over a connection that lasts for one call. capture_window asks
 * for the geometry, then for an image of that size, and reorders its bytes; send_delete_window
 * builds one client message and waits until the server has handled it. Both connect through
 * connect and leave the closing to Connection, whichever way they return.
 */
#include "x11_testkit/window_tools.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kiv::testkit {

namespace {

// Closes the connection at the end of the scope. A copy would close it twice, so connect fills the
// caller's object instead of returning one.
struct Connection {
  xcb_connection_t* c = nullptr;
  ~Connection() {
    if (c) xcb_disconnect(c);
  }
};

Result<void> connect(const std::string& display, Connection& connection) {
  // Stored before the check, because a failed connection must be released as well.
  connection.c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection.c))
    return fail(ErrorKind::io, "cannot connect to X display " + display);
  return {};
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Creates the atom if the server doesn't know it yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

Result<WindowPixels> capture_window(const std::string& display, uint32_t window) {
  Connection connection;
  KIV_TRY(connect(display, connection));
  xcb_connection_t* c = connection.c;
  Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
  if (!geometry) return fail(ErrorKind::not_found, "no such window");
  // Other depths may pack their pixels differently, which would break the 4-byte steps below.
  if (geometry->depth != 24 && geometry->depth != 32)
    return fail(ErrorKind::unsupported, "window depth " + std::to_string(geometry->depth));
  // ~0u asks for every plane. The server refuses a window that is not viewable or that reaches
  // past the screen's edge, and the reply is then null.
  Reply<xcb_get_image_reply_t> image(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                        geometry->height, ~0u),
                          nullptr),
      &std::free);
  if (!image) return fail(ErrorKind::io, "GetImage failed (is the window mapped?)");
  const uint32_t width = geometry->width;
  const uint32_t height = geometry->height;
  const uint8_t* data = xcb_get_image_data(image.get());
  const size_t length = static_cast<size_t>(xcb_get_image_data_length(image.get()));
  // Depth 24 and 32 images come as 32 bits a pixel, blue first (Xvfb is
  // little-endian), with rows padded to 32 bits, which 4-byte pixels are.
  if (length < size_t{width} * height * 4) return fail(ErrorKind::io, "short GetImage reply");
  // Width and height have up to 16 bits each, so the byte count can exceed 32 bits; size_t{width}
  // widens before multiplying.
  WindowPixels pixels{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
  // Swaps blue and red: the bytes 10 20 30 0 become 30 20 10 255. The fourth source byte is
  // dropped.
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    pixels.rgba[i * 4 + 0] = data[i * 4 + 2];
    pixels.rgba[i * 4 + 1] = data[i * 4 + 1];
    pixels.rgba[i * 4 + 2] = data[i * 4 + 0];
    pixels.rgba[i * 4 + 3] = 255;
  }
  return pixels;
}

Result<void> send_delete_window(const std::string& display, uint32_t window) {
  Connection connection;
  KIV_TRY(connect(display, connection));
  xcb_connection_t* c = connection.c;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  // The type only says that this is a window manager protocol; word 0 names which one, and word 1
  // holds the timestamp.
  event.type = intern(c, "WM_PROTOCOLS");
  event.data.data32[0] = intern(c, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_void_cookie_t cookie = xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char*>(&event));
  // The check waits for the server, so the event is handled before the connection closes. It does
  // not wait for the program to react.
  if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
    std::free(error);
    return fail(ErrorKind::io, "SendEvent failed");
  }
  return {};
}

}  // namespace kiv::testkit
