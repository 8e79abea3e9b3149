#pragma once
// The libxcb functions the clipboard connection calls, looked up at run time
// like every other display library. xcb rather than Xlib: it keeps no
// process-wide error handler, so a second connection on its own thread
// cannot disturb the windows' one.

#include <xcb/xcb.h>

#include "library.h"

namespace kiv::window::detail {

// clang-format off
#define KIV_XCB_CLIPBOARD_SYMBOLS(X) \
  X(xcb_connect) X(xcb_disconnect) X(xcb_connection_has_error) X(xcb_get_setup) \
  X(xcb_setup_roots_iterator) X(xcb_screen_next) X(xcb_generate_id) X(xcb_create_window) \
  X(xcb_intern_atom) X(xcb_intern_atom_reply) X(xcb_get_atom_name) X(xcb_get_atom_name_reply) \
  X(xcb_get_atom_name_name) X(xcb_get_atom_name_name_length) X(xcb_change_property) \
  X(xcb_delete_property) X(xcb_get_property) X(xcb_get_property_reply) \
  X(xcb_get_property_value) X(xcb_get_property_value_length) X(xcb_set_selection_owner) \
  X(xcb_get_selection_owner) X(xcb_get_selection_owner_reply) X(xcb_convert_selection) \
  X(xcb_send_event) X(xcb_flush) X(xcb_poll_for_event) X(xcb_get_file_descriptor) \
  X(xcb_get_maximum_request_length) X(xcb_change_window_attributes)
// clang-format on

KIV_LIBRARY_TABLE(XcbClipboardApi, KIV_XCB_CLIPBOARD_SYMBOLS)

}  // namespace kiv::window::detail
