/*
 * Asks the X server, over a connection opened for this one call, for the cursor shown now and
 * returns the name that comes with its image.
 */
#include "x11_testkit/cursor_name.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace kiv::testkit {

Result<std::string> pointer_cursor_name(const std::string& display) {
  // xcb_connect returns an object even when it fails, and that one needs xcb_disconnect too.
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
      xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
  if (xcb_connection_has_error(c.get()))
    return fail(ErrorKind::io, "cannot connect to X display " + display);
  // XFixes answers nothing before the client has said which version it speaks.
  std::free(
      xcb_xfixes_query_version_reply(c.get(), xcb_xfixes_query_version(c.get(), 4, 0), nullptr));
  std::unique_ptr<xcb_xfixes_get_cursor_image_and_name_reply_t, decltype(&std::free)> reply(
      xcb_xfixes_get_cursor_image_and_name_reply(
          c.get(), xcb_xfixes_get_cursor_image_and_name(c.get()), nullptr),
      &std::free);
  if (!reply) return fail(ErrorKind::io, "XFixes GetCursorImageAndName failed");
  // The name points into the reply and has no terminating zero, so it is copied by length; an
  // unnamed cursor has length 0 and gives an empty string.
  const char* name = xcb_xfixes_get_cursor_image_and_name_name(reply.get());
  const int length = xcb_xfixes_get_cursor_image_and_name_name_length(reply.get());
  return std::string(name, static_cast<size_t>(length));
}

}  // namespace kiv::testkit
